/*
 * Refuses text that would break a line-based table and gives the path helpers their plain string
 * form. CheckTablePath builds on CheckTableField and adds the rules for the parts between slashes.
 */
#include "tools/respack/PackPaths.h"

#include "tools/respack/PackError.h"

#include <algorithm>
#include <filesystem>

namespace respack {

namespace {

// The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
// count as control characters.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

} // namespace

void CheckTableField(const std::string& text, const std::string& what) {
    for (char c : text) {
        if (c == ' ') throw PackError(what + " has a space, which the table format cannot hold: \"" + text + "\"");
        if (c == ';') throw PackError(what + " has a \";\", which the table format cannot hold: \"" + text + "\"");
        if (IsControl(c)) throw PackError(what + " has a control character: \"" + text + "\"");
    }
}

void CheckTablePath(const std::string& path, const std::string& what) {
    if (path.empty()) throw PackError(what + " is empty");
    CheckTableField(path, what);
    if (path.find('\\') != std::string::npos) throw PackError(what + " has a backslash: \"" + path + "\"");
    size_t start = 0;
    // Walks the parts between slashes. "a//b" yields an empty middle part, "/a" an empty first one
    // and "a/" an empty last one, so all three are refused.
    for (;;) {
        size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            throw PackError(what + " has an empty, \".\" or \"..\" part: \"" + path + "\"");
        if (part.front() == '#') throw PackError(what + " has a part starting with \"#\": \"" + path + "\"");
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

std::string AsciiLower(std::string text) {
    // Bytes outside A to Z stay as they are, so UTF-8 sequences survive and the result does not
    // depend on the locale.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

// Works on the text alone, without touching the disk: "/t/Assets/UI/a.png" against "/t/Assets"
// gives "UI/a.png".
std::string RelativePath(const std::string& path, const std::string& base) {
    return std::filesystem::path(path).lexically_relative(base).generic_string();
}

} // namespace respack
