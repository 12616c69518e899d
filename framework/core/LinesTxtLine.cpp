/*
 * Trims lines on reading and vets them before writing, refusing what LinesTxt would skip, split or
 * alter when reading back.
 */
#include "framework/core/LinesTxtLine.h"

namespace vela {

std::string TrimTxtLine(std::string_view line) {
    std::string trimmed;
    trimmed.reserve(line.size());
    for (char c : line) {
        // Spaces go first, so "a; b\r " loses its last space, then the exposed carriage return,
        // giving "a;b".
        if (c != ' ') trimmed += c;
    }
    while (!trimmed.empty() && trimmed.back() == '\r') trimmed.pop_back();
    return trimmed;
}

std::optional<std::string> WhyTxtLineDoesNotRoundTrip(std::string_view line) {
    // Must come first, because front() and back() are undefined on an empty view.
    if (line.empty()) return "it is empty and would be read as a blank line";
    if (line.front() == '#') return "it begins with \"#\" and would be read as a comment";
    if (line.find('\n') != std::string_view::npos) return "it contains a line feed";
    if (line.find(' ') != std::string_view::npos) return "it contains a space, which reading deletes";
    if (line.back() == '\r') return "it ends in a carriage return, which reading strips";
    return std::nullopt;
}

} // namespace vela
