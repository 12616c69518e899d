#include "engine/core/LogText.h"

namespace engine {

namespace {

const char* const kHex = "0123456789abcdef";

// The length of the well-formed UTF-8 sequence at text[i] (its code point in
// `cp`), or 0 when the bytes there are not one (a stray continuation byte, a
// cut or overlong sequence, a surrogate).
size_t Utf8SequenceAt(std::string_view text, size_t i, char32_t& cp) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, min = 0x80, cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, min = 0x800, cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(text[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return length;
}

// Characters that act on a terminal or a log viewer instead of showing: the
// C1 controls (U+009B starts an escape sequence as ESC [ does) and the
// bidirectional formatting characters, which reorder the rest of a line so
// that what it shows is not what it holds.
bool IsInvisibleControl(char32_t cp) {
    return (cp >= 0x80 && cp <= 0x9F) || cp == 0x061C || cp == 0x200E || cp == 0x200F ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void AppendHexByte(std::string& out, unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

// Appends text[i...] escaped, up to the end of one character or stray byte;
// returns how many bytes it took. Plain characters are copied as they are.
size_t AppendEscapedAt(std::string& out, std::string_view text, size_t i, bool keepLineFeed) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
    case '\n': out += keepLineFeed ? "\n" : "\\n"; return 1;
    case '\r': out += "\\r"; return 1;
    case '\t': out += "\\t"; return 1;
    case '\\': out += keepLineFeed ? "\\" : "\\\\"; return 1;
    default: break;
    }
    if (c < 0x20 || c == 0x7f) {
        AppendHexByte(out, c);
        return 1;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
        return 1;
    }
    char32_t cp = 0;
    const size_t length = Utf8SequenceAt(text, i, cp);
    if (length == 0) {
        // Not UTF-8: shown as the byte it is (a lone 0x9b is a C1 control to
        // a terminal that reads bytes).
        AppendHexByte(out, c);
        return 1;
    }
    if (IsInvisibleControl(cp)) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
    } else {
        out.append(text, i, length);
    }
    return length;
}

// Whether text[i...] starts with a byte or character AppendEscapedAt changes.
bool NeedsEscapeAt(std::string_view text, size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return c < 0x20 || c == 0x7f;
    char32_t cp = 0;
    return Utf8SequenceAt(text, i, cp) == 0 || IsInvisibleControl(cp);
}

} // namespace

std::string QuoteForLog(std::string_view text, size_t maxBytes) {
    size_t keep = text.size();
    if (keep > maxBytes) {
        keep = maxBytes;
        // Back up to the start of a UTF-8 sequence.
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    }
    std::string out;
    out.reserve(keep + 16);
    const std::string_view kept = text.substr(0, keep);
    for (size_t i = 0; i < kept.size();) i += AppendEscapedAt(out, kept, i, false);
    if (keep < text.size()) out += "...(" + std::to_string(text.size() - keep) + " more bytes)";
    return out;
}

std::string AsLogLines(std::string_view message) {
    std::string out;
    AppendLogLines(out, message);
    return out;
}

void AppendLogLines(std::string& out, std::string_view message) {
    // Most messages hold nothing to escape: their runs of plain bytes are copied whole.
    out.reserve(out.size() + message.size());
    size_t plainFrom = 0;
    for (size_t i = 0; i < message.size();) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c >= 0x20 && c < 0x7f) {
            ++i;
            continue;
        }
        if (!NeedsEscapeAt(message, i)) {
            char32_t cp = 0;
            i += Utf8SequenceAt(message, i, cp);
            continue;
        }
        out.append(message, plainFrom, i - plainFrom);
        i += AppendEscapedAt(out, message, i, true);
        if (c == '\n') out += kLogContinuation;
        plainFrom = i;
    }
    out.append(message, plainFrom, message.size() - plainFrom);
}

std::string EscapeControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) i += AppendEscapedAt(out, text, i, true);
    return out;
}

} // namespace engine
