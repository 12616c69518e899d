#pragma once
// Decoding bytes as UTF-8 text: a leading byte-order mark is dropped and every
// ill-formed sequence becomes U+FFFD, so the result is always valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vela {

std::string DecodeUtf8(const uint8_t* data, size_t size);

} // namespace vela
