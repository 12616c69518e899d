#pragma once
// Rebuilds a new resource file from a downloaded patch or compressed copy
// (ZstdDelta frames) and stores it under the file's name in the cache, on a
// file worker. Nothing is trusted on the way: the frame must have the size
// and CRC-32 the signed index gives it, the base must be the held file its MD5
// names, the output may not pass the entry's size, and the rebuilt bytes are
// stored only when their size, CRC-32 and MD5 are the entry's (ResFileCheck),
// by a whole-file write (a kill leaves the old name or the whole new file,
// never a half-written one). An encrypted raw file's frame rebuilds its
// decrypted content: the base is decrypted first and the output encrypted with
// the same cipher settings, so the stored bytes are exactly the published
// file's. Memory: the base and the output, each at most once more while they
// are decrypted or encrypted, and the frame.
#include "framework/verupdate/ResTransferPlan.h"
#include "framework/verupdate/VersionedRes.h"

#include "engine/core/File.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vela {

struct ResFrameJob {
    ResTransferPlan plan;
    std::string framePath;  // the downloaded frame
    VersionedRes target;
    std::string outPath;    // where the rebuilt file goes
    std::string aesKey, aesIV; // the build's cipher, for frames of decrypted content
    // The base's bytes when they had to be read on the main thread (a package
    // file on Android); otherwise the job reads them (HeldFiles::ReadBytes).
    std::optional<engine::Bytes> baseBytes;
};

class ResFrameApply {
public:
    // For a file worker (blocks on the disk); never throws. None: the file is
    // at job.outPath, with its writeback started (the caller flushes it).
    // Otherwise why not, in a few words; nothing is written then.
    static std::optional<std::string> Run(const ResFrameJob& job);
};

} // namespace vela
