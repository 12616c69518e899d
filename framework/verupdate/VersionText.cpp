/*
 * Parses dotted version texts into numbers and orders them. Compare relies on Parse for both
 * sides, so the two accept exactly the same texts.
 */
#include "framework/verupdate/VersionText.h"

#include "engine/core/Errors.h"

#include <limits>

namespace vela {

std::optional<std::vector<uint32_t>> VersionText::Parse(const std::string& text) {
    std::vector<uint32_t> parts;
    size_t pos = 0;
    for (;;) {
        size_t end = text.find('.', pos);
        if (end == std::string::npos) end = text.size();
        // Catches "1..2" and also "1.2.", where pos has moved to the end of the text and the last
        // component is empty.
        if (end == pos) return std::nullopt; // empty component (also an empty text)
        uint64_t value = 0;
        for (size_t i = pos; i < end; ++i) {
            char c = text[i];
            if (c < '0' || c > '9') return std::nullopt; // letters, signs, spaces
            value = value * 10 + static_cast<uint64_t>(c - '0');
            // Checked after each digit, so value stays small enough that the next multiplication
            // cannot overflow 64 bits. 4294967295 passes and 4294967296 is refused; leading zeros
            // are accepted, so "01" equals "1".
            if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
        }
        parts.push_back(static_cast<uint32_t>(value));
        if (parts.size() > 4) return std::nullopt;
        if (end == text.size()) break;
        pos = end + 1;
    }
    if (parts.size() < 2) return std::nullopt;
    return parts;
}

int VersionText::Compare(const std::string& a, const std::string& b) {
    auto pa = Parse(a);
    if (!pa) throw engine::FormatException("not a version text: \"" + a + "\"");
    auto pb = Parse(b);
    if (!pb) throw engine::FormatException("not a version text: \"" + b + "\"");
    size_t n = std::min(pa->size(), pb->size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as numbers, so 1.10 is above 1.9.
        if ((*pa)[i] != (*pb)[i]) return (*pa)[i] < (*pb)[i] ? -1 : 1;
    }
    // Equal so far: the text with more components is the greater one.
    if (pa->size() == pb->size()) return 0;
    return pa->size() < pb->size() ? -1 : 1;
}

} // namespace vela
