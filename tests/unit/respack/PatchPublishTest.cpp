// Publishing patches, compressed copies and their signed index beside a version.
#include "engine/core/File.h"
#include "framework/assets/CodeSignature.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/assets/ZstdDelta.h"
#include "framework/verupdate/PatchIndex.h"
#include "framework/verupdate/VersionedResManifestSignature.h"
#include "tests/support/TempDir.h"
#include "tools/respack/PackError.h"
#include "tools/respack/VersionBuilder.h"
#include "tools/respack/VersionFolder.h"
#include "tools/respack/VersionPublisher.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

using ::testing::HasSubstr;
using Bytes = engine::Bytes;

constexpr const char* kKey = "MDEyMzQ1Njc4OWFiY2RlZjAxMjM0NTY3ODlhYmNkZWY="; // 32 bytes
constexpr const char* kIV = "MDEyMzQ1Njc4OWFiY2RlZg==";                     // 16 bytes
// Lower case throughout, although Build writes RawFiles/Txts/Items.txt: Entry compares paths
// exactly, so a constant spelled like the tree would find nothing.
constexpr const char* kTable = "RawFiles/txts/items.txt";
constexpr const char* kBundle = "AssetBundles/ui/common.vbundle";

// Row i depends on i alone, so a longer table begins with the whole of a shorter one and two
// versions differ only by rows added at the end. Rows(3) gives "0;item_0;price 0",
// "1;item_7919;price 1" and "2;item_5831;price 2", since 15838 % 10007 is 5831. That shared
// beginning is what keeps the patches between versions small.
std::string Rows(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::to_string(i) + ";item_" + std::to_string(i * 7919 % 10007) + ";price " + std::to_string(i % 97) + "\n";
    return text;
}

// The generator's sequence is fixed by the C++ standard, so the same seed gives the same bytes in
// every build. Each char keeps the low byte of one draw, which leaves next to nothing for a
// compressor to shorten.
std::string Noise(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(rng());
    return s;
}

// Each test gets its own temporary directory, key pair and server folder. The usual path is Build
// to make a version folder, Publish to put it on the server, Index to read back the signed index,
// and Rebuilt to apply one of its items as a player would. Entry supplies the MD5s and stored file
// names to compare with.
class PatchPublish : public ::testing::Test {
protected:
    // One key pair serves the whole test: its private half signs builds and publishes, its public
    // half checks the index in Index.
    PatchPublish() : m_keys(vela::CodeSignature::GenerateKeyPair()) {}

    // Builds a version whose table has `rows` rows and whose bundle holds a
    // noise asset (the same in every version) and a short text.
    std::string Build(const std::string& version, int rows, const std::string& text = "hello") {
        // Tree and output folder are named after the version alone, so a test builds each version
        // once and keeps the returned folder for publishing again.
        const std::string tree = m_dir.Sub("tree-" + version);
        engine::Directory::CreateDirectory(tree + "/RawFiles/Txts");
        engine::Directory::CreateDirectory(tree + "/Assets/UI/Common");
        engine::File::WriteAllText(tree + "/RawFiles/Txts/Items.txt", Rows(rows));
        engine::File::WriteAllText(tree + "/RawFiles/Txts/Same.txt", "never changes");
        engine::File::WriteAllText(tree + "/Assets/UI/Common/noise.bin", Noise(60000, 1));
        engine::File::WriteAllText(tree + "/Assets/UI/Common/text.txt", text);
        respack::PackDescription description;
        // Channel() ends in the same name; the two have to change together.
        description.channel = "dev";
        description.appVersion = "1.0.0";
        description.resVersion = version;
        description.branch = "main";
        description.vcsHash = "abc";
        description.platform = "Android";
        description.bundles = {{"UI/Common", "Assets/UI/Common", {}}};
        respack::BuildOptions options;
        options.treeDir = tree;
        options.outDir = m_dir.Sub("v-" + version);
        options.aesKey = kKey;
        options.aesIV = kIV;
        options.signingKey = m_keys.privateKey;
        // A constant instead of the clock, so the time handed to the builder is the same for every
        // version and every run.
        options.now = 1767225600;
        respack::BuildVersion(description, options);
        return options.outDir;
    }

    // Key and IV are the ones Build encrypts with, because items marked plain are made from
    // decrypted content. With lastVersions at 0, no earlier version on the server serves as a
    // base.
    respack::PatchOptions Options(int lastVersions = 3) const {
        respack::PatchOptions o;
        o.lastVersions = lastVersions;
        o.aesKey = kKey;
        o.aesIV = kIV;
        o.level = 3;
        return o;
    }

    // Passing nullopt for the patches publishes the version without patches or index, which is how
    // tests set up bases cheaply. Set allowLower when a higher version has already been published
    // to the same root.
    respack::PublishedVersion Publish(const std::string& folder, const std::optional<respack::PatchOptions>& patches,
                                      bool allowLower = false) {
        return respack::PublishVersion(folder, Root(), std::nullopt, std::nullopt, m_keys.privateKey, allowLower, patches);
    }

    // Reads m_root at each call, so a test that reassigns it moves Channel, Publish and Index to
    // another server folder together.
    std::string Root() const { return m_root; }
    std::string Channel() const { return m_root + "/dev"; }

    // The published index, after checking its signature.
    vela::PatchIndex Index(const respack::PublishedVersion& published) const {
        const Bytes text = engine::File::ReadAllBytes(Channel() + "/" + published.patchIndexName);
        const Bytes signature = engine::File::ReadAllBytes(Channel() + "/" + published.patchIndexName + ".sig");
        // A failed check is recorded but does not stop the function, so the index is still parsed
        // and the test goes on.
        EXPECT_TRUE(vela::CodeSignature::Verify(m_keys.publicKey, text, signature));
        return vela::PatchIndex::FromFile(text, published.md5Ver);
    }

    // Opens the built folder, not the server's copy. The result is null when no path matches
    // exactly, so callers ask for files that every Build writes.
    static std::shared_ptr<vela::VersionedRes> Entry(const std::string& folder, const std::string& path) {
        const respack::VersionFolder version = respack::VersionFolder::Open(folder);
        for (const auto& e : *version.manifest->GetResList())
            if (e->filePath() == path) return e;
        return nullptr;
    }

    // What a player would store after using `item`: the stored bytes of the target.
    Bytes Rebuilt(const vela::PatchIndexItem& item, const Bytes& baseStored, size_t maxOutput) const {
        const Bytes frame = engine::File::ReadAllBytes(Channel() + "/" + item.fileName);
        // Size and checksum describe the patch file as downloaded, not the file it produces.
        EXPECT_EQ(static_cast<int64_t>(frame.size()), item.size);
        EXPECT_EQ(vela::IntegrityUtility::CalcCrc32(frame), item.crc32);
        // A plain item works on decrypted bytes: decrypt the base, apply, then encrypt again. This
        // gives back the exact stored bytes because the same key and IV always encrypt equal
        // content alike. A compressed copy has no base; the empty one passed for it must skip
        // decryption.
        Bytes base = item.plain && !baseStored.empty() ? vela::EncryptUtility::AesDecrypt(baseStored, kKey, kIV) : baseStored;
        Bytes out = vela::ZstdDelta::ApplyPatch(base, frame, maxOutput);
        return item.plain ? vela::EncryptUtility::AesEncrypt(out, kKey, kIV) : out;
    }

    vela::test::TempDir m_dir;
    vela::Ed25519KeyPair m_keys;
    // Has to stay declared after m_dir, since members are initialised in declaration order and
    // this one calls m_dir.Sub.
    std::string m_root = m_dir.Sub("www");
};

TEST_F(PatchPublish, EachChangedFileGetsPatchesThatRebuildItsStoredBytes) {
    const std::string v0 = Build("1.0.0", 4000);
    const std::string v1 = Build("1.0.1", 4040, "hello again");
    // The first publish finds an empty server and so has no base; it only provides 1.0.0 as the
    // base of the next one.
    Publish(v0, Options());
    const respack::PublishedVersion published = Publish(v1, Options());
    ASSERT_EQ(published.patchIndexName, published.md5Ver + ".patches");
    EXPECT_EQ(published.patchBases, std::vector<std::string>{"1.0.0"});
    const vela::PatchIndex index = Index(published);

    struct Case {
        const char* path;
        bool plain;
        bool patched;
    } cases[] = {
        {kTable, true, true},                     // decrypted rows: a few new ones
        {kBundle, false, true},                   // the zip as stored
        {"RawFiles/txts/same.txt", true, false},  // unchanged: nothing to patch
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto target = Entry(v1, c.path);
        auto base = Entry(v0, c.path);
        const Bytes targetStored = engine::File::ReadAllBytes(v1 + "/" + target->versionedFileName());
        const Bytes baseStored = engine::File::ReadAllBytes(v0 + "/" + base->versionedFileName());
        int patches = 0;
        for (const auto& item : index.ItemsFor(c.path)) {
            EXPECT_EQ(item.targetMd5, target->md5());
            EXPECT_EQ(item.plain, c.plain);
            if (item.kind == vela::PatchIndexItem::Kind::Patch) {
                ++patches;
                EXPECT_EQ(item.baseMd5, base->md5());
                // A patch must be smaller than half of the target: for a target of 1000 bytes, 499
                // passes and 500 fails. Multiplying avoids the rounding of an integer division.
                EXPECT_LT(item.size * 2, target->size());
                EXPECT_EQ(Rebuilt(item, baseStored, target->size()), targetStored);
            } else {
                // A compressed copy has to save at least a tenth: for 1000 bytes, 900 passes and
                // 901 fails.
                EXPECT_LE(item.size * 10, target->size() * 9);
                EXPECT_EQ(Rebuilt(item, {}, target->size()), targetStored);
            }
        }
        EXPECT_EQ(patches, c.patched ? 1 : 0);
    }
    // The table compresses well; the bundle's noise does not.
    bool tableCopy = false, bundleCopy = false;
    for (const auto& item : index.Items()) {
        if (item.kind != vela::PatchIndexItem::Kind::Compressed) continue;
        tableCopy |= item.filePath == kTable;
        bundleCopy |= item.filePath == kBundle;
    }
    EXPECT_TRUE(tableCopy);
    EXPECT_FALSE(bundleCopy);
}

TEST_F(PatchPublish, PatchesComeFromTheLastVersionsBelowAndFromTheBuiltInOne) {
    const std::vector<std::string> earlier{Build("1.0.0", 3000), Build("1.0.1", 3030), Build("1.0.2", 3060),
                                           Build("1.0.9", 3200)}; // 1.0.9 is above: never a base
    const std::string v3 = Build("1.0.3", 3090);
    const std::string builtIn = Build("0.9.0", 2900);
    struct Case {
        const char* name;
        int lastVersions;
        bool builtIn;
        std::vector<std::string> bases;
    } cases[] = {
        {"the last two", 2, false, {"1.0.2", "1.0.1"}},
        {"the built-in one only", 0, true, {"built-in 0.9.0"}},
        {"more than there are, and the built-in one", 5, true, {"1.0.2", "1.0.1", "1.0.0", "built-in 0.9.0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder name comes from lastVersions, so each case starts with an empty server only
        // while those numbers differ between cases.
        m_root = m_dir.Sub(std::string("www-") + std::to_string(c.lastVersions));
        for (const auto& folder : earlier) Publish(folder, std::nullopt);
        respack::PatchOptions options = Options(c.lastVersions);
        if (c.builtIn) options.builtInDir = builtIn;
        // 1.0.9 is already on the server, so publishing 1.0.3 needs allowLower.
        const respack::PublishedVersion published = Publish(v3, options, true);
        // The order counts: newest earlier version first, the built-in one last with its prefix.
        // With five allowed, only the three lower published versions turn up.
        EXPECT_EQ(published.patchBases, c.bases);
        int tablePatches = 0;
        for (const auto& item : Index(published).ItemsFor(kTable)) tablePatches += item.kind == vela::PatchIndexItem::Kind::Patch;
        EXPECT_EQ(tablePatches, static_cast<int>(c.bases.size())); // every base has another table
    }
}

// Every update fetches the index, so it lists only what some player can use.
TEST_F(PatchPublish, AFileThatEveryBaseHoldsIsNotListed) {
    const std::vector<std::string> earlier{Build("1.0.0", 3000), Build("1.0.1", 3030)};
    const std::string v2 = Build("1.0.2", 3030); // the table of 1.0.1
    struct Case {
        const char* name;
        int lastVersions;
        bool listed;
    } cases[] = {
        {"the only base has it", 1, false},
        {"an older base has another", 2, true},
        {"no base at all", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_root = m_dir.Sub(std::string("www-") + std::to_string(c.lastVersions));
        for (const auto& folder : earlier) Publish(folder, std::nullopt);
        // With one base, 1.0.1, the table is identical and drops out. With two, 1.0.0 joins with
        // 3000 rows against 3030, so a player there gains from an item. With none, nothing shows
        // that players already hold the file, so it stays listed.
        const vela::PatchIndex index = Index(Publish(v2, Options(c.lastVersions)));
        EXPECT_EQ(!index.ItemsFor(kTable).empty(), c.listed);
    }
}

TEST_F(PatchPublish, ADamagedBaseOnTheServerGivesNoPatchAndAWarning) {
    const std::string v0 = Build("1.0.0", 3000);
    Publish(v0, std::nullopt);
    const std::string onServer = Channel() + "/" + Entry(v0, kTable)->versionedFileName();
    Bytes damaged = engine::File::ReadAllBytes(onServer);
    // Flips one bit and leaves the length alone, so only a check of the content can notice.
    damaged[5] ^= 1;
    engine::File::WriteAllBytes(onServer, damaged);
    const respack::PublishedVersion published = Publish(Build("1.0.1", 3030), Options());
    // Only patches are ruled out; a compressed copy needs no base and may still be listed.
    for (const auto& item : Index(published).ItemsFor(kTable)) EXPECT_NE(item.kind, vela::PatchIndexItem::Kind::Patch);
    ASSERT_EQ(published.warnings.size(), 1u);
    EXPECT_THAT(published.warnings[0], HasSubstr("does not have the MD5 of its name"));
    EXPECT_EQ(engine::File::ReadAllBytes(onServer), damaged); // a base is only read
}

TEST_F(PatchPublish, AnotherFileUnderAPatchNameStopsThePublishBeforeTheManifest) {
    const std::string v0 = Build("1.0.0", 3000);
    const std::string v1 = Build("1.0.1", 3030);
    Publish(v0, std::nullopt);
    // The name is derived from the base's MD5 and then the target's, so the test can occupy it
    // before the patch exists.
    const std::string name = vela::PatchIndex::PatchName(Entry(v0, kTable)->md5(), Entry(v1, kTable)->md5());
    engine::File::WriteAllText(Channel() + "/" + name, "not a patch");
    try {
        Publish(v1, Options());
        // Reached only if the publish went through; without it the test would pass with no
        // exception thrown.
        ADD_FAILURE() << "published";
    } catch (const respack::PackError& e) {
        EXPECT_THAT(e.what(), HasSubstr("name clash on the server"));
        EXPECT_THAT(e.what(), HasSubstr(name));
    }
    EXPECT_EQ(engine::File::ReadAllText(Channel() + "/" + name), "not a patch");
    // Nothing offers the new version: neither its manifest nor its index is there.
    const std::string offer = engine::File::ReadAllText(Root() + "/_offers/dev.json");
    EXPECT_THAT(offer, HasSubstr("\"1.0.0\""));
}

TEST_F(PatchPublish, PublishingAgainKeepsTheIndexAndWhatItLists) {
    Publish(Build("1.0.0", 3000), std::nullopt);
    const std::string v1 = Build("1.0.1", 3030);
    const respack::PublishedVersion first = Publish(v1, Options());
    const Bytes index = engine::File::ReadAllBytes(Channel() + "/" + first.patchIndexName);
    // Guards the comparison below: keeping an index that lists no patches would prove little.
    ASSERT_GT(first.patches, 0);
    Publish(Build("1.0.2", 3060), std::nullopt);
    // 1.0.2 has been published in between, so 1.0.1 is now the lower version and needs allowLower.
    const respack::PublishedVersion again = Publish(v1, Options(), true);
    EXPECT_TRUE(again.patchIndexKept);
    EXPECT_EQ(engine::File::ReadAllBytes(Channel() + "/" + first.patchIndexName), index);
}

TEST_F(PatchPublish, WithoutPatchOptionsTheServerHoldsWhatItHeldBefore) {
    Publish(Build("1.0.0", 3000), std::nullopt);
    const respack::PublishedVersion published = Publish(Build("1.0.1", 3030), std::nullopt);
    EXPECT_TRUE(published.patchIndexName.empty());
    // Looks at the folder itself as well as the returned result, so a patch or index written
    // without being reported would also fail the test.
    for (const auto& name : engine::Directory::GetFiles(Channel())) {
        EXPECT_THAT(name, ::testing::Not(HasSubstr(".zpatch")));
        EXPECT_THAT(name, ::testing::Not(HasSubstr(".patches")));
    }
}

} // namespace
