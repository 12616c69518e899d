// The patch index is taken only as the build's signed index of the target
// manifest: anything else leaves the update on whole files.
#include "framework/verupdate/PatchIndexFetch.h"

#include "tests/support/TestResources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ::testing::HasSubstr;
using Bytes = engine::Bytes;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Builds a published index file that holds one compressed-copy item. The file name is derived
// through CompressedName because Add throws on a name that does not follow from the item's MD5s.
// The single item is also what the accepted case counts.
Bytes IndexFileOf(const std::string& manifestName) {
    vela::PatchIndex index(manifestName);
    vela::PatchIndexItem item;
    item.kind = vela::PatchIndexItem::Kind::Compressed;
    item.filePath = "RawFiles/Txts/t.txt";
    item.targetMd5 = std::string(32, 'a');
    item.fileName = vela::PatchIndex::CompressedName(item.targetMd5);
    item.size = 10;
    index.Add(item);
    return index.ToFile();
}

TEST(PatchIndexFetchTest, OnlyTheSignedIndexOfTheTargetManifestIsTaken) {
    const std::string manifest = "0123456789abcdef0123456789abcdef.txt";
    const Bytes good = IndexFileOf(manifest);
    const Bytes other = IndexFileOf("fedcba9876543210fedcba9876543210.txt");
    Bytes damaged = good;
    // Flips one bit and keeps the length, so the file differs from the signed one in content
    // alone.
    damaged[damaged.size() / 2] ^= 0x10;
    // Two of the refused files carry a signature that is valid for them, so their refusal has to
    // come from a later step: the index made for another manifest fails on the name inside it, and
    // the bytes that are no index fail at decompression.
    struct Case {
        const char* name;
        Bytes file;
        std::string signature;
        const char* problem; // "" when it is taken
    } cases[] = {
        {"the signed index of the manifest", good, vela::test::DevSignatureOf(S(good)), ""},
        {"an index signed with another key", good, vela::test::UntrustedSignatureOf(S(good)), "signature"},
        {"no signature", good, "", "signature"},
        {"the signature of another file", good, vela::test::DevSignatureOf(S(other)), "signature"},
        {"a signed index of another manifest (another version's)", other, vela::test::DevSignatureOf(S(other)), "another manifest"},
        {"a damaged index with the signature of the good one", damaged, vela::test::DevSignatureOf(S(good)), "signature"},
        {"a signed file that is no index", B("not zstd"), vela::test::DevSignatureOf("not zstd"), "zstd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string problem;
        // The signature is passed as bytes beside the file, and the reason comes back through
        // problem, which starts empty for each case.
        auto index = vela::PatchIndexFetch::Check(c.file, B(c.signature), manifest, problem);
        if (std::string(c.problem).empty()) {
            // ASSERT rather than EXPECT, since the next line dereferences the optional.
            ASSERT_TRUE(index.has_value()) << problem;
            EXPECT_EQ(index->Items().size(), 1u);
        } else {
            EXPECT_FALSE(index.has_value());
            EXPECT_THAT(problem, HasSubstr(c.problem));
        }
    }
}

} // namespace
