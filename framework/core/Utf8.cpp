#include "framework/core/Utf8.h"

namespace vela {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed sequence starting at data[0], or 0 when it is
// ill-formed; `bad` is then the length of its maximal subpart (at least 1),
// which is replaced by one U+FFFD (the Unicode "maximal subpart" practice).
size_t SequenceLength(const uint8_t* data, size_t size, size_t& bad) {
    uint8_t b0 = data[0];
    bad = 1;
    if (b0 < 0x80) return 1;
    size_t need;
    uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
        else if (b0 == 0xED) hi = 0x9F;  // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0) lo = 0x90;       // no overlong forms
        else if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (size_t i = 1; i < need; ++i) {
        if (i >= size) return 0;
        uint8_t b = data[i];
        uint8_t min = i == 1 ? lo : 0x80;
        uint8_t max = i == 1 ? hi : 0xBF;
        if (b < min || b > max) return 0;
        bad = i + 1;
    }
    return need;
}

} // namespace

std::string DecodeUtf8(const uint8_t* data, size_t size) {
    size_t pos = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) pos = 3;
    std::string text;
    text.reserve(size - pos);
    while (pos < size) {
        // Copy the longest run of ASCII in one go; tables are mostly ASCII.
        size_t run = pos;
        while (run < size && data[run] < 0x80) ++run;
        text.append(reinterpret_cast<const char*>(data + pos), run - pos);
        pos = run;
        if (pos == size) break;
        size_t bad;
        size_t n = SequenceLength(data + pos, size - pos, bad);
        if (n == 0) {
            text += kReplacement;
            pos += bad;
        } else {
            text.append(reinterpret_cast<const char*>(data + pos), n);
            pos += n;
        }
    }
    return text;
}

} // namespace vela
