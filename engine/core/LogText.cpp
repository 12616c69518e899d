#include "engine/core/LogText.h"

namespace engine {

namespace {

void AppendEscaped(std::string& out, unsigned char c, bool keepLineFeed) {
    static const char* kHex = "0123456789abcdef";
    switch (c) {
    case '\n':
        out += keepLineFeed ? "\n" : "\\n";
        return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\\': out += keepLineFeed ? "\\" : "\\\\"; return;
    default: break;
    }
    if (c < 0x20 || c == 0x7f) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    } else {
        out += static_cast<char>(c);
    }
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
    for (size_t i = 0; i < keep; ++i) AppendEscaped(out, static_cast<unsigned char>(text[i]), false);
    if (keep < text.size()) out += "...(" + std::to_string(text.size() - keep) + " more bytes)";
    return out;
}

std::string AsLogLines(std::string_view message) {
    std::string out;
    AppendLogLines(out, message);
    return out;
}

void AppendLogLines(std::string& out, std::string_view message) {
    // Most messages hold no control byte: their runs of plain bytes are copied whole.
    out.reserve(out.size() + message.size());
    size_t plainFrom = 0;
    for (size_t i = 0; i < message.size(); ++i) {
        const auto c = static_cast<unsigned char>(message[i]);
        if (c >= 0x20 && c != 0x7f) continue;
        out.append(message, plainFrom, i - plainFrom);
        AppendEscaped(out, c, true);
        if (c == '\n') out += kLogContinuation;
        plainFrom = i + 1;
    }
    out.append(message, plainFrom, message.size() - plainFrom);
}

std::string EscapeControlBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) AppendEscaped(out, static_cast<unsigned char>(c), true);
    return out;
}

} // namespace engine
