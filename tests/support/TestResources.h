#pragma once
// Resource files for update tests: a file's content with the manifest entry
// that describes it (size, MD5, CRC-32 of the content), and lists of entries.
#include "framework/verupdate/PatchIndex.h"
#include "framework/verupdate/VersionedRes.h"
#include "framework/verupdate/VersionedResManifestTxt.h"
#include "tests/support/DataPattern.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vela::test {

struct TestRes {
    std::string content;
    std::shared_ptr<VersionedRes> entry;
    const std::string& name() const { return entry->versionedFileName(); }
};

// The entry of `content` at `filePath`.
TestRes MakeTestRes(const std::string& filePath, const std::string& content);
// `bytes` (at least 4 of them) with its last four replaced so that the whole
// has the CRC-32 `crc32`: what anyone can do to pass a CRC-32 check.
std::string WithCrc32(std::string bytes, uint32_t crc32);
// A new list of the entries (fresh objects, so that built-in marks stay per list).
std::shared_ptr<VersionedResManifestTxt::ResList> ResListOf(const std::vector<TestRes>& files);
// A manifest's text: the summary line for `resVersion`, then one line per entry.
std::string ManifestTextOf(const std::string& resVersion, const std::vector<TestRes>& files);
// The detached signature of `content` (a manifest's text, a module's bytes)
// made with the repository's development key, the one the test builds trust.
std::string DevSignatureOf(const std::string& manifestText);
// The same with another, freshly made key: a signature the build does not trust.
std::string UntrustedSignatureOf(const std::string& manifestText);
// The patch index's line for `frame` (a patch from the file of `baseMd5` when
// `patch`, else a compressed copy) that rebuilds `target`, named as respack
// names it, with the frame's size and CRC-32.
PatchIndexItem IndexItemFor(const TestRes& target, const std::vector<uint8_t>& frame, bool patch,
                            const std::string& baseMd5, bool plain);

} // namespace vela::test
