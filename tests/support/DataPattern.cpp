#include "tests/support/DataPattern.h"

namespace vela::test {

// The seed is spread by a multiplicative hash, so that neighbouring seeds
// start far apart; the state is never zero, where xorshift would stay.
DataPattern::DataPattern(uint32_t seed) : m_state(2463534242u ^ (seed * 2654435761u)) {
    if (m_state == 0) m_state = 2463534242u;
}

uint32_t DataPattern::Next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

std::vector<uint8_t> DataPattern::NextBytes(size_t size) {
    std::vector<uint8_t> out(size);
    for (auto& b : out) b = static_cast<uint8_t>(Next());
    return out;
}

std::string DataPattern::NextText(size_t size) {
    std::string out(size, '\0');
    for (auto& c : out) c = static_cast<char>(Next());
    return out;
}

std::string Pattern(size_t size, uint32_t seed) { return DataPattern(seed).NextText(size); }

} // namespace vela::test
