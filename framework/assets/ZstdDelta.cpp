/*
 * Makes and applies single zstd frames, with or without a base. Both making calls end in MakeFrame
 * and both applying calls in ApplyFrame, an empty base being what turns a patch into a plain
 * compressed copy. The two sides must agree: MakeFrame writes the content size, refers to the base
 * as raw content and sizes the window from base plus target, and ApplyFrame checks or repeats each
 * of these. ApplyFrame reads the header and tests its claims before it allocates the output, so
 * the order of its checks matters.
 */
#include "framework/assets/ZstdDelta.h"

#include "engine/core/Errors.h"

#define ZSTD_STATIC_LINKING_ONLY // ZSTD_getFrameHeader, ZSTD_frameHeader
#include <zstd.h>

#include <algorithm>
#include <memory>
#include <string>

namespace vela {

namespace {

struct CCtxDeleter {
    void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct DCtxDeleter {
    void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

constexpr unsigned kMinWindowLog = 10; // zstd's smallest window, 1 KiB

// The smallest exponent whose power of two is at least n: 1024 gives 10, 1025 gives 11, and both 0
// and 1 give 0, which is why callers raise the result to kMinWindowLog.
unsigned CeilLog2(uint64_t n) {
    unsigned log = 0;
    while ((uint64_t{1} << log) < n) ++log;
    return log;
}

// zstd returns errors in the same size_t as sizes, so every result must pass through here before
// it is used as a number.
void CheckCompress(size_t code, const char* what) {
    if (ZSTD_isError(code)) throw engine::InvalidOperationException(std::string("zstd: ") + what + ": " + ZSTD_getErrorName(code));
}

// One frame made with `base` as its raw prefix (empty: a plain compressed frame).
ZstdDelta::Bytes MakeFrame(const ZstdDelta::Bytes& base, const ZstdDelta::Bytes& target, int level) {
    std::unique_ptr<ZSTD_CCtx, CCtxDeleter> cctx(ZSTD_createCCtx());
    if (!cctx) throw std::bad_alloc();
    CheckCompress(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level), "level");
    CheckCompress(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 1), "checksum");
    CheckCompress(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_contentSizeFlag, 1), "content size");
    if (!base.empty()) {
        // The window spans the whole base and the output, so every byte of the base can be matched.
        unsigned windowLog = std::max(kMinWindowLog, CeilLog2(uint64_t{base.size()} + target.size()));
        // A base of 3000 bytes and a target of 2000 need 5000, so the log is 13 and the window
        // 8192 bytes. Past zstd's maximum the far end of the base could not be reached, so the
        // call fails instead.
        if (windowLog > static_cast<unsigned>(ZSTD_WINDOWLOG_MAX))
            throw engine::ArgumentException("a patch base and target together are larger than a zstd window");
        CheckCompress(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_windowLog, static_cast<int>(windowLog)), "window");
        CheckCompress(ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_enableLongDistanceMatching, 1), "long-distance matching");
        // Raw content: a base that happens to start with a dictionary's magic number stays plain bytes.
        CheckCompress(ZSTD_CCtx_refPrefix_advanced(cctx.get(), base.data(), base.size(), ZSTD_dct_rawContent), "prefix");
    }
    CheckCompress(ZSTD_CCtx_setPledgedSrcSize(cctx.get(), target.size()), "size");
    // The bound is the worst case for incompressible input, so the output cannot run out of room;
    // the excess is cut off once the real size is known.
    ZstdDelta::Bytes out(ZSTD_compressBound(target.size()));
    // The prefix was only referenced, not copied, so the base must stay alive and unchanged until
    // this call returns.
    size_t n = ZSTD_compress2(cctx.get(), out.data(), out.size(), target.data(), target.size());
    CheckCompress(n, "compress");
    out.resize(n);
    return out;
}

[[noreturn]] void Refuse(const std::string& why) { throw engine::InvalidDataException(why); }

ZstdDelta::Bytes ApplyFrame(const ZstdDelta::Bytes& base, const ZstdDelta::Bytes& frame, size_t maxOutputBytes,
                            const char* what) {
    const std::string name(what);
    ZSTD_frameHeader header{};
    size_t headerCode = ZSTD_getFrameHeader(&header, frame.data(), frame.size());
    if (ZSTD_isError(headerCode)) Refuse("the " + name + " is not a zstd frame");
    // A positive code is no error: it is the number of bytes zstd needs to read the header, so the
    // input ended too early.
    if (headerCode != 0) Refuse("the " + name + " is truncated (" + std::to_string(frame.size()) + " bytes)");
    // This comes before the size checks because a skippable frame uses the content size field for
    // the length of its own payload.
    if (header.frameType != ZSTD_frame) Refuse("the " + name + " is a skippable frame, not a zstd frame");
    if (header.frameContentSize == ZSTD_CONTENTSIZE_UNKNOWN) Refuse("the " + name + " does not say its output size");
    if (header.frameContentSize > maxOutputBytes)
        Refuse("the " + name + " would write " + std::to_string(header.frameContentSize) + " bytes, more than the " +
               std::to_string(maxOutputBytes) + " expected");
    // Computed from the caller's bound, not from the size the frame claims, so the frame cannot
    // raise its own limit.
    const uint64_t windowLimit = ZstdDelta::WindowLimit(base.size(), maxOutputBytes);
    if (header.windowSize > windowLimit)
        Refuse("the " + name + " asks for a window of " + std::to_string(header.windowSize) + " bytes, more than the " +
               std::to_string(windowLimit) + " its base and output need");
    // A raw prefix has no dictionary ID, so frames from MakeFrame never carry one.
    if (header.dictID != 0) Refuse("the " + name + " names a dictionary");
    // Exactly one frame: a second one would be decoded without the base.
    size_t frameSize = ZSTD_findFrameCompressedSize(frame.data(), frame.size());
    if (ZSTD_isError(frameSize)) Refuse("the " + name + " is damaged or truncated: " + ZSTD_getErrorName(frameSize));
    if (frameSize != frame.size()) Refuse("the " + name + " has bytes after its frame");

    std::unique_ptr<ZSTD_DCtx, DCtxDeleter> dctx(ZSTD_createDCtx());
    if (!dctx) throw std::bad_alloc();
    if (!base.empty()) {
        size_t code = ZSTD_DCtx_refPrefix_advanced(dctx.get(), base.data(), base.size(), ZSTD_dct_rawContent);
        if (ZSTD_isError(code)) Refuse(std::string("zstd refused the base: ") + ZSTD_getErrorName(code));
    }
    // Decoded in one call straight into the output: no window buffer besides it.
    ZstdDelta::Bytes out(static_cast<size_t>(header.frameContentSize));
    size_t n = ZSTD_decompressDCtx(dctx.get(), out.data(), out.size(), frame.data(), frame.size());
    if (ZSTD_isError(n)) Refuse("the " + name + " does not apply: " + ZSTD_getErrorName(n));
    if (n != out.size()) Refuse("the " + name + " wrote " + std::to_string(n) + " bytes, not the " + std::to_string(out.size()) + " it says");
    return out;
}

} // namespace

// Rounds up as MakeFrame does, so a patch passes if its target is within the bound: 3000 and 2000
// bytes give 8192, while 0 and 100 give the minimum, 1024.
uint64_t ZstdDelta::WindowLimit(size_t baseBytes, size_t maxOutputBytes) {
    return uint64_t{1} << std::max(kMinWindowLog, CeilLog2(uint64_t{baseBytes} + maxOutputBytes));
}

ZstdDelta::Bytes ZstdDelta::MakePatch(const Bytes& base, const Bytes& target, int level) {
    return MakeFrame(base, target, level);
}

ZstdDelta::Bytes ZstdDelta::Compress(const Bytes& data, int level) { return MakeFrame({}, data, level); }

ZstdDelta::Bytes ZstdDelta::ApplyPatch(const Bytes& base, const Bytes& patch, size_t maxOutputBytes) {
    return ApplyFrame(base, patch, maxOutputBytes, "patch");
}

ZstdDelta::Bytes ZstdDelta::Decompress(const Bytes& compressed, size_t maxOutputBytes) {
    return ApplyFrame({}, compressed, maxOutputBytes, "compressed copy");
}

} // namespace vela
