#pragma once
// The sample game's sounds, played through the framework's AudioManager: the
// looping music of the main screen and the click of its buttons.

namespace game {

class GameAudio {
public:
    // Starts the audio manager (the first time) and the main screen's music.
    static void PlayMainMusic();
    // The panels play it for each button they are told was clicked.
    static void PlayClick();
};

} // namespace game
