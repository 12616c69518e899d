#pragma once
// The game's first talk with its lobby server: it logs in, waits for the
// welcome, sends one chat line and waits for its echo, then closes. Every
// answer is logged; `onDone` runs on the main thread once, when the talk ends
// for whatever reason (at the latest after kTimeoutSeconds of real time).
#include <functional>
#include <string>

namespace game {

class LobbyVisit {
public:
    static constexpr float kTimeoutSeconds = 5.0f;
    static void Start(const std::string& address, const std::string& login, std::function<void()> onDone);
};

} // namespace game
