/*
 * Turns a downloaded frame into the stored bytes of a resource file, in memory, and writes them
 * out as the last step. The frame is checked against its index item, then either applied to a
 * verified base or simply decompressed. Frames of decrypted content add a decryption before and an
 * encryption after. Each refusal returns its reason before the write.
 */
#include "framework/verupdate/ResFrameApply.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/assets/ZstdDelta.h"
#include "framework/core/AsciiCase.h"
#include "framework/verupdate/ResFileCheck.h"

namespace vela {

namespace {

// The held base's stored bytes when they are the file its MD5 names; none, with the reason.
std::optional<engine::Bytes> ReadBase(const ResFrameJob& job, std::string& problem) {
    // The plan must have a base here; Run tests that before it calls.
    const HeldFiles::Source& base = *job.plan.base;
    const std::string where = HeldFiles::Describe(base);
    engine::Bytes bytes;
    try {
        if (job.baseBytes) {
            bytes = *job.baseBytes;
        } else {
            // When the base is a plain file, its length is compared before reading, so a file of
            // the wrong size is not loaded into memory. Bases without a path get their size check
            // after the read.
            if (auto path = HeldFiles::FilePath(base); path && engine::File::Length(*path) != base.entry->size()) {
                problem = "the base " + where + " does not have its " + std::to_string(base.entry->size()) + " bytes";
                return std::nullopt;
            }
            bytes = HeldFiles::ReadBytes(base);
        }
    } catch (const engine::Exception& e) {
        problem = "the base " + where + " cannot be read: " + e.what();
        return std::nullopt;
    }
    // Applies to bytes handed in by the job as well as to those read here. The MD5 is the one the
    // patch was made against, taken from the index item.
    if (static_cast<int64_t>(bytes.size()) != base.entry->size() ||
        !AsciiEqualsIgnoreCase(IntegrityUtility::CalcMD5(bytes), job.plan.frame.baseMd5)) {
        problem = "the base " + where + " is not the file its MD5 names";
        return std::nullopt;
    }
    return bytes;
}

} // namespace

std::optional<std::string> ResFrameApply::Run(const ResFrameJob& job) {
    const PatchIndexItem& frameItem = job.plan.frame;
    // The entry's size caps what the frame may unpack to; a negative size becomes 0 and does not
    // wrap to a huge unsigned limit.
    const size_t maxOutput = static_cast<size_t>(std::max<int64_t>(job.target.size(), 0));
    try {
        if (engine::File::Length(job.framePath) != frameItem.size)
            return "the downloaded " + frameItem.fileName + " does not have its " + std::to_string(frameItem.size) + " bytes";
        engine::Bytes frame = engine::File::ReadAllBytes(job.framePath);
        if (IntegrityUtility::CalcCrc32(frame) != frameItem.crc32)
            return "the downloaded " + frameItem.fileName + " does not have its CRC-32";

        engine::Bytes out;
        if (job.plan.isPatch()) {
            if (!job.plan.base) return std::string("the patch has no base");
            std::string problem;
            std::optional<engine::Bytes> base = ReadBase(job, problem);
            if (!base) return problem;
            // The order matters: the base's MD5 is that of its stored, encrypted bytes, so it is
            // decrypted after ReadBase has verified it.
            if (frameItem.plain) base = EncryptUtility::AesDecrypt(std::move(*base), job.aesKey, job.aesIV);
            out = ZstdDelta::ApplyPatch(*base, frame, maxOutput);
        } else {
            out = ZstdDelta::Decompress(frame, maxOutput);
        }
        // Frees the frame's memory before the encryption needs room for a second copy of the
        // output.
        frame = engine::Bytes();
        if (frameItem.plain) out = EncryptUtility::AesEncrypt(out, job.aesKey, job.aesIV);

        // Hashed after the encryption, because the entry describes the stored bytes. An output
        // shorter than the cap is caught here by its size.
        IntegrityUtility::FileHashes hashes;
        hashes.size = static_cast<int64_t>(out.size());
        hashes.crc32 = static_cast<uint32_t>(IntegrityUtility::CalcCrc32(out));
        hashes.md5 = IntegrityUtility::CalcMD5(out);
        if (auto problem = ResFileCheck::ContentProblem(hashes, job.target)) return "the rebuilt file is refused: " + *problem;

        engine::File::WriteAllBytes(job.outPath, out.data(), out.size(), engine::Durability::WritebackStarted);
        return std::nullopt;
    } catch (const engine::Exception& e) {
        return std::string(e.what());
    } catch (const std::bad_alloc&) {
        return std::string("not enough memory to rebuild the file");
    }
}

} // namespace vela
