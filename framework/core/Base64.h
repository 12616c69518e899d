#pragma once
// Standard Base64 (RFC 4648, "+/" alphabet, "=" padding), strict on decoding:
// the length must be a multiple of four, padding only at the end, no other
// characters. Decoding failures throw engine::FormatException.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vela {

std::string Base64Encode(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Base64Decode(std::string_view text);

} // namespace vela
