#pragma once
// engine::Format fills C#-style positional placeholders: Format("{0} of {1}", a, b).
// "{{" and "}}" are literal braces. Placeholders with C# format specifiers
// ("{0:X2}") are not understood: callers format such values themselves.
#include "engine/core/Errors.h"

#include <fmt/format.h>
#include <string>
#include <string_view>

namespace engine {

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    try {
        return fmt::format(fmt::runtime(pattern), args...);
    } catch (const fmt::format_error& e) {
        throw FormatException(std::string("bad format \"") + std::string(pattern) + "\": " + e.what());
    }
}

} // namespace engine
