#pragma once
// Checks and small helpers for the paths respack writes into line-based
// tables: one record per line, ";" between fields, every space removed on
// reading, "#" starting a comment line. A path that the format cannot hold is
// refused with a PackError that names it.
#include <string>

namespace respack {

// Throws PackError (naming `what` and the path) for an empty path, a space,
// ";", a backslash, a control character, an empty, "." or ".." part, or a
// part that starts with "#".
void CheckTablePath(const std::string& path, const std::string& what);
// Throws PackError for text that cannot be a table field: a space, ";", a
// control character.
void CheckTableField(const std::string& text, const std::string& what);

std::string AsciiLower(std::string text);
// `path` relative to `base` with "/" separators; both are real paths.
std::string RelativePath(const std::string& path, const std::string& base);

} // namespace respack
