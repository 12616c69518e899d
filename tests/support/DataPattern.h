#pragma once
// Deterministic data for tests and benchmarks: the same seed gives the same
// numbers and bytes on every machine and run (xorshift32), so a failure
// reproduces and two runs of a benchmark move the same files.
//
//   vela::test::DataPattern pattern(seed);
//   size_t size = 1024 + pattern.Next() % 4096;
//   engine::Bytes body = pattern.NextBytes(size);
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vela::test {

class DataPattern {
public:
    explicit DataPattern(uint32_t seed);

    uint32_t Next();
    // The next `size` values of the stream, one byte each.
    std::vector<uint8_t> NextBytes(size_t size);
    std::string NextText(size_t size);

private:
    uint32_t m_state;
};

// The first `size` bytes of the pattern of `seed`.
std::string Pattern(size_t size, uint32_t seed);

} // namespace vela::test
