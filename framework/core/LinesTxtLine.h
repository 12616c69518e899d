#pragma once
// The line rules shared by every line-based table: how a read line is trimmed,
// and whether a composed line would read back as itself.
#include <optional>
#include <string>
#include <string_view>

namespace vela {

// Deletes every space (U+0020) wherever it stands, then every carriage return
// at the end. Tabs and other white space stay.
std::string TrimTxtLine(std::string_view line);

// Why `line` would not read back unchanged (a line feed, a space, an empty
// line, a leading "#", a trailing carriage return), or none when it would.
std::optional<std::string> WhyTxtLineDoesNotRoundTrip(std::string_view line);

} // namespace vela
