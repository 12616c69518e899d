#include "engine/core/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELA_CRC32_FOLDING 1
#elif defined(__aarch64__)
#include <arm_acle.h>
#include <cstring>
#include <sys/auxv.h>
#define VELA_CRC32_ARMV8 1
#ifndef HWCAP_CRC32
#define HWCAP_CRC32 (1 << 7)
#endif
#endif

namespace engine {

namespace {

// zlib's crc32 takes an unsigned int length.
uint32_t ZlibCrc32(uint32_t crc, const uint8_t* data, size_t size) {
    uLong value = crc;
    while (size > 0) {
        const uInt chunk = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
        value = ::crc32(value, data, chunk);
        data += chunk;
        size -= chunk;
    }
    return static_cast<uint32_t>(value);
}

#ifdef VELA_CRC32_FOLDING

// Folds 64-byte blocks four lanes at a time with carry-less multiplication,
// then down to 128, 64 and by a Barrett reduction to 32 bits (the reflected
// constants of the folding method for the CRC-32 polynomial 0x04C11DB7).
// `size` is a multiple of 16 and at least 64; `crc` is in the inverted form
// the table method works in.
#define VELA_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

VELA_FOLDING_TARGET inline __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// One 128-bit step: `acc` multiplied forward by the constants in `k`, plus `next`.
VELA_FOLDING_TARGET inline __m128i Fold(__m128i acc, __m128i next, __m128i k) {
    const __m128i low = _mm_clmulepi64_si128(acc, k, 0x00);
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x11), next), low);
}

VELA_FOLDING_TARGET uint32_t FoldedCrc32(uint32_t crc, const uint8_t* data, size_t size) {
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = Load(data + 0x00), x2 = Load(data + 0x10), x3 = Load(data + 0x20), x4 = Load(data + 0x30);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    data += 64;
    size -= 64;
    while (size >= 64) {
        x1 = Fold(x1, Load(data + 0x00), k);
        x2 = Fold(x2, Load(data + 0x10), k);
        x3 = Fold(x3, Load(data + 0x20), k);
        x4 = Fold(x4, Load(data + 0x30), k);
        data += 64;
        size -= 64;
    }
    // Four lanes into one.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = Fold(x1, x2, k);
    x1 = Fold(x1, x3, k);
    x1 = Fold(x1, x4, k);
    while (size >= 16) {
        x1 = Fold(x1, Load(data), k);
        data += 16;
        size -= 16;
    }
    // 128 bits to 64.
    const __m128i mask32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x00), x2);
    // Barrett reduction to 32 bits.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, mask32), k, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool CanFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#endif

#ifdef VELA_CRC32_ARMV8

// ARMv8's CRC32 instructions compute this very CRC (the reflected 0x04C11DB7,
// not the polynomial of their CRC32C siblings), eight bytes an instruction.
// They are optional before ARMv8.1, so the kernel is asked whether this core
// has them.
#define VELA_CRC32_TARGET __attribute__((target("+crc")))

VELA_CRC32_TARGET uint32_t InstructionCrc32(uint32_t crc, const uint8_t* data, size_t size) {
    crc = ~crc;
    // Byte steps up to an 8-byte boundary, so the word loads below are aligned.
    while (size > 0 && (reinterpret_cast<uintptr_t>(data) & 7) != 0) {
        crc = __crc32b(crc, *data++);
        --size;
    }
    while (size >= 8) {
        uint64_t word;
        std::memcpy(&word, data, sizeof word);
        crc = __crc32d(crc, word);
        data += 8;
        size -= 8;
    }
    while (size > 0) {
        crc = __crc32b(crc, *data++);
        --size;
    }
    return ~crc;
}

bool HasCrcInstructions() {
    static const bool has = (::getauxval(AT_HWCAP) & HWCAP_CRC32) != 0;
    return has;
}

#endif

} // namespace

uint32_t Crc32(uint32_t crc, const uint8_t* data, size_t size) {
#ifdef VELA_CRC32_FOLDING
    if (size >= 64 && CanFold()) {
        const size_t folded = size & ~static_cast<size_t>(15);
        crc = ~FoldedCrc32(~crc, data, folded);
        data += folded;
        size -= folded;
    }
#endif
#ifdef VELA_CRC32_ARMV8
    if (HasCrcInstructions()) return InstructionCrc32(crc, data, size);
#endif
    return size > 0 ? ZlibCrc32(crc, data, size) : crc;
}

} // namespace engine
