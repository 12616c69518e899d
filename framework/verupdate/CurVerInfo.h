#pragma once
// The version the app holds now: its app version and the resource version of
// the current manifest (none when no manifest was read).
#include <optional>
#include <string>

namespace vela {

class CurVerInfo {
public:
    std::string curAppVersion;
    std::optional<std::string> curResVersion;

    // The resource version, or the app version followed by ".0" when there is
    // none (app 1.2.3 without resources reads 1.2.3.0). Recomputed on every read.
    const std::string& curNonNullResVersion() const;

private:
    mutable std::string m_CurNonNullResVersion;
};

} // namespace vela
