/*
 * Converts bytes to Base64 text and back. Encoding cuts each group of three bytes into four 6-bit
 * indexes into the alphabet; decoding looks the characters up in a reverse table built at compile
 * time and collects their bits until a byte is full.
 */
#include "framework/core/Base64.h"

#include "engine/core/Errors.h"

#include <array>

namespace vela {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<int8_t, 256> MakeDecodeTable() {
    std::array<int8_t, 256> table{};
    for (auto& v : table) v = -1;
    // Stopping at 64 leaves out the terminating null of kAlphabet, so a zero byte in the input
    // stays -1 and is rejected.
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr std::array<int8_t, 256> kDecode = MakeDecodeTable();

} // namespace

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += kAlphabet[(v >> 6) & 63];
        text += kAlphabet[v & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // Missing bytes count as zero bits: the single byte 77 gives indexes 19 and 16, hence
        // "TQ==".
        uint32_t v = bytes[i] << 16;
        if (rest == 2) v |= bytes[i + 1] << 8;
        text += kAlphabet[(v >> 18) & 63];
        text += kAlphabet[(v >> 12) & 63];
        text += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::vector<uint8_t> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw engine::FormatException("Base64 text length is not a multiple of 4");
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') ++padding;
    // At most two "=" are taken off the end. One left elsewhere, as in "A===" or "ab=c", reaches
    // the table lookup and is rejected there.
    if (text.size() >= 2 && text[text.size() - 2] == '=') ++padding;
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    size_t dataChars = text.size() - padding;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < dataChars; ++i) {
        int8_t d = kDecode[static_cast<uint8_t>(text[i])];
        if (d < 0) throw engine::FormatException("Base64 text holds a character outside the alphabet");
        acc = (acc << 6) | static_cast<uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // For "TQ==", acc is 19 * 64 + 16 = 1232 with 12 bits; shifting out 4 gives 77, and
            // the mask keeps the 4 leftover bits, here zero.
            bytes.push_back(static_cast<uint8_t>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    // Leftover bits of the last character must be zero (canonical encoding).
    if (acc != 0) throw engine::FormatException("Base64 text has non-zero padding bits");
    return bytes;
}

} // namespace vela
