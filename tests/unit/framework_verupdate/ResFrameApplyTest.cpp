// Rebuilding a new file from a patch or a compressed copy, and choosing the
// way: every case where the frame, the base or the result is not what the
// signed index and manifest say ends with a reason and nothing stored.
#include "framework/verupdate/ResFrameApply.h"
#include "framework/verupdate/ResTransferPlan.h"

#include "engine/core/Application.h"
#include "engine/core/File.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/ZstdDelta.h"
#include "framework/core/BuildSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestResources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

using ::testing::HasSubstr;
using vela::PatchIndexItem;
using vela::ResTransferPlan;
using Bytes = engine::Bytes;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A base and its target that differ a little in the middle.
const std::string kBase = vela::test::Pattern(200000, 7);
// The replacement is as long as what it replaces, so only the 14 bytes of the tail change the
// length: 200000 becomes 200014. Nearly all of the target can therefore be copied from the base by
// a patch.
std::string TargetText() {
    std::string t = kBase;
    t.replace(100000, 5, "fresh");
    return t + "and a new tail";
}

// The player's directories are worked out once per process: one folder serves the suite.
class ResFrameApplyTest : public ::testing::Test {
protected:
    // Runs once, before the first test, because the paths have to be set before any code under
    // test asks for a directory. The folder stays in place until the suite ends.
    static void SetUpTestSuite() {
        suiteDir = new vela::test::TempDir();
        engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
        engine::Application::SetStreamingAssetsPath(suiteDir->Sub("package"));
        engine::Application::SetPersistentDataPath(suiteDir->Sub("data"));
        engine::Application::SetTemporaryCachePath(suiteDir->Sub("cache"));
    }
    static void TearDownTestSuite() {
        delete suiteDir;
        suiteDir = nullptr;
    }
    // The tests share one set of directories, so each begins by emptying them; a held base or a
    // result left by an earlier test could otherwise decide the outcome. The existence check
    // covers the first run, when there is nothing to delete.
    void SetUp() override {
        for (const char* sub : {"data/MyRes", "cache/MyRes", "package/MyRes"}) {
            if (engine::Directory::Exists(suiteDir->Sub(sub))) engine::Directory::Delete(suiteDir->Sub(sub), true);
            engine::Directory::CreateDirectory(suiteDir->Sub(sub));
        }
    }

    static std::string Key() { return vela::BuildSettings::Instance().aesKey(); }
    static std::string IV() { return vela::BuildSettings::Instance().aesIV(); }
    // Uses the same key and IV that Job hands to the code under test. The tests rely on encryption
    // giving the same bytes for the same input, since a rebuilt file is compared with the
    // published one byte for byte.
    static std::string Encrypted(const std::string& plain) { return S(vela::EncryptUtility::AesEncrypt(B(plain), Key(), IV())); }

    // A held base with `stored` bytes, put in the hot-update directory or the package.
    static vela::HeldFiles::Source Hold(const std::string& filePath, const std::string& stored, bool inPackage) {
        auto res = vela::test::MakeTestRes(filePath, stored);
        // The file goes under the versioned name of its entry, in the directory that matches the
        // returned place; HeldFiles::FilePath finds it again from those two alone.
        engine::File::WriteAllText((inPackage ? suiteDir->Sub("package/MyRes/") : suiteDir->Sub("data/MyRes/")) + res.name(), stored);
        return {inPackage ? vela::HeldFiles::Place::BuiltIn : vela::HeldFiles::Place::HotUpdate, res.entry};
    }
    static std::string HeldPath(const vela::HeldFiles::Source& base) { return *vela::HeldFiles::FilePath(base); }
    // The job for `target`, whose frame `frame` (named by the plan) is downloaded into the cache.
    vela::ResFrameJob Job(const vela::test::TestRes& target, const Bytes& frame, bool patch, bool plain,
                          std::optional<vela::HeldFiles::Source> base) {
        // The index item is computed from the frame itself, so its size and CRC-32 are right at
        // this point. A test that wants a mismatch has to rewrite the file at framePath after this
        // call. Without a base the MD5 is empty, as a compressed copy requires.
        PatchIndexItem item = vela::test::IndexItemFor(target, frame, patch, base ? base->entry->md5() : "", plain);
        const std::string cache = suiteDir->Sub("cache/MyRes/");
        engine::File::WriteAllBytes(cache + item.fileName, frame);
        // Filled by position, so a change to the order of the fields in ResFrameJob has to be
        // followed here; key and IV are both strings and would swap without a compile error.
        return {ResTransferPlan{item, base}, cache + item.fileName, *target.entry, cache + target.name(), Key(), IV(), std::nullopt};
    }

    static vela::test::TempDir* suiteDir;
};

vela::test::TempDir* ResFrameApplyTest::suiteDir = nullptr;

TEST_F(ResFrameApplyTest, AFrameRebuildsExactlyThePublishedFile) {
    const std::string target = TargetText();
    struct Case {
        const char* name;
        bool patch, plain, inPackage;
    } cases[] = {
        {"a patch from a file of the hot-update directory", true, false, false},
        {"a patch from a file of the package", true, false, true},
        {"a patch of decrypted content, encrypted again", true, true, false},
        {"a compressed copy", false, false, false},
        {"a compressed copy of decrypted content", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.plain ? "RawFiles/Txts/t.txt" : "GameRes/t.bin";
        // In the plain cases the published file is the encrypted text, while the frame below
        // carries the unencrypted one.
        auto res = vela::test::MakeTestRes(path, c.plain ? Encrypted(target) : target);
        std::optional<vela::HeldFiles::Source> base;
        if (c.patch) base = Hold(path, c.plain ? Encrypted(kBase) : kBase, c.inPackage);
        // The patch is made between unencrypted contents even when the held file is encrypted. For
        // the plain patch, Run thus has to decrypt the base, apply the patch and encrypt the
        // result again to arrive at the published bytes.
        const Bytes frame = c.patch ? vela::ZstdDelta::MakePatch(B(kBase), B(target), 3) : vela::ZstdDelta::Compress(B(target), 3);
        auto job = Job(res, frame, c.patch, c.plain, base);
        EXPECT_EQ(vela::ResFrameApply::Run(job), std::nullopt);
        EXPECT_EQ(engine::File::ReadAllText(job.outPath), res.content);
        // The unencrypted cases share one path and content, hence one output name. A result left
        // here could make a later case pass although its run wrote nothing.
        engine::File::Delete(job.outPath);
    }
}

TEST_F(ResFrameApplyTest, AnythingNotAsTheIndexAndManifestSayIsRefusedAndNothingIsStored) {
    const std::string target = TargetText();
    auto res = vela::test::MakeTestRes("GameRes/t.bin", target);
    // Output of the target's size and CRC-32 with other bytes: anyone can make that.
    std::string forged = target;
    forged.replace(5000, 6, "forged");
    // With size and CRC-32 both matching the entry, the MD5 is the one check left that can tell
    // this content from the real one.
    forged = vela::test::WithCrc32(forged, static_cast<uint32_t>(res.entry->crc32()));
    // Each job is built by a function, not in advance, because the cases write to the same files:
    // one damages the held base, and the next call to Hold has to restore it just before its own
    // case runs. The first case packs 64 MiB of zeros, 67108864 bytes, against an entry of 200014,
    // and is refused for what it would write.
    struct Case {
        const char* name;
        std::function<vela::ResFrameJob()> job;
        const char* reason;
    } cases[] = {
        {"a patch bomb: far more output than the entry's size",
         [&] { return Job(res, vela::ZstdDelta::Compress(Bytes(64 << 20, 0), 3), false, false, std::nullopt); }, "would write"},
        {"a patch made from another base",
         [&] {
             // Its target copies from that base what the held one lacks.
             auto base = Hold("GameRes/t.bin", kBase, false);
             const std::string other = vela::test::Pattern(200000, 8);
             static vela::test::TestRes fromOther;
             // The second half exists only in the other base, so the patch refers to data that the
             // held file does not contain. The index item still names the held base, which leaves
             // the mismatch to be found when the patch is applied. Being static, the resource is
             // still alive when the job runs after this function has returned.
             fromOther = vela::test::MakeTestRes("GameRes/t.bin", kBase.substr(0, 100000) + other.substr(0, 100000));
             return Job(fromOther, vela::ZstdDelta::MakePatch(B(other), B(fromOther.content), 3), true, false, base);
         },
         "does not apply"},
        {"a base that is not the file its MD5 names",
         [&] {
             auto base = Hold("GameRes/t.bin", kBase, false);
             std::string damaged = kBase;
             // One flipped bit keeps the size, so the damage shows only when the content is
             // hashed. The file keeps its name, and with it the MD5 of the undamaged base.
             damaged[10] ^= 1;
             engine::File::WriteAllText(HeldPath(base), damaged);
             return Job(res, vela::ZstdDelta::MakePatch(B(kBase), B(target), 3), true, false, base);
         },
         "is not the file its MD5 names"},
        {"a base that is gone",
         [&] {
             auto base = Hold("GameRes/t.bin", kBase, false);
             // The job still names this base as held; its file disappears between planning and
             // rebuilding.
             engine::File::Delete(HeldPath(base));
             return Job(res, vela::ZstdDelta::MakePatch(B(kBase), B(target), 3), true, false, base);
         },
         "the base"},
        {"a frame that is not the one the index lists",
         [&] {
             auto job = Job(res, vela::ZstdDelta::Compress(B(target), 3), false, false, std::nullopt);
             Bytes frame = engine::File::ReadAllBytes(job.framePath);
             // The bit is flipped after the index item was computed, and the size stays equal, so
             // the CRC-32 has to catch it.
             frame[frame.size() / 2] ^= 0x40;
             engine::File::WriteAllBytes(job.framePath, frame);
             return job;
         },
         "CRC-32"},
        {"a frame of another size than the index lists",
         [&] {
             auto job = Job(res, vela::ZstdDelta::Compress(B(target), 3), false, false, std::nullopt);
             // Five bytes in place of the listed frame, so the size alone gives it away.
             engine::File::WriteAllText(job.framePath, "short");
             return job;
         },
         "bytes"},
        {"a result with the right size and CRC-32 but other content",
         [&] { return Job(res, vela::ZstdDelta::Compress(B(forged), 3), false, false, std::nullopt); }, "MD5"},
        {"a frame of decrypted content for a file stored as it is",
         [&] { return Job(res, vela::ZstdDelta::Compress(B(target), 3), false, true, std::nullopt); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = c.job();
        auto problem = vela::ResFrameApply::Run(job);
        ASSERT_TRUE(problem.has_value());
        // The last case has an empty reason, which is part of whatever message comes back, so for
        // it the assertion above does the work: a problem has to be reported.
        EXPECT_THAT(*problem, HasSubstr(c.reason));
        // A refused rebuild must leave nothing at outPath, neither a partial file nor a complete
        // one with the wrong content.
        EXPECT_FALSE(engine::File::Exists(job.outPath));
    }
}

TEST(ResTransferPlannerTest, TheSmallestFrameWhoseBaseIsHeldWinsAndOnlyWhenItIsSmallerThanTheFile) {
    auto target = vela::test::MakeTestRes("GameRes/a.bin", vela::test::Pattern(1000, 1));
    auto heldA = vela::test::MakeTestRes("GameRes/a.bin", vela::test::Pattern(1000, 2));
    // Held under another path than the target's. It still serves as a base in the first case,
    // because a base is looked up by its MD5 and not by its path.
    auto heldB = vela::test::MakeTestRes("GameRes/old.bin", vela::test::Pattern(1000, 3));
    const std::string lacked = vela::test::MakeTestRes("x", "not held").entry->md5();
    // Makes an item for the one target: an empty base gives a compressed copy, otherwise a patch.
    // Size and base are what the cases vary.
    auto item = [&](const std::string& base, int64_t size, const std::string& targetMd5 = "") {
        PatchIndexItem i;
        i.kind = base.empty() ? PatchIndexItem::Kind::Compressed : PatchIndexItem::Kind::Patch;
        i.filePath = target.entry->filePath();
        i.targetMd5 = targetMd5.empty() ? target.entry->md5() : targetMd5;
        i.baseMd5 = base;
        i.fileName = base.empty() ? vela::PatchIndex::CompressedName(i.targetMd5) : vela::PatchIndex::PatchName(base, i.targetMd5);
        i.size = size;
        i.crc32 = 1;
        return i;
    };
    const std::string a = heldA.entry->md5(), b = heldB.entry->md5();
    // In the first case frames of 300, 200 and 250 bytes compete and the patch of 200 wins. A
    // patch of 10 bytes loses to a copy of 400 when its base is not held. A frame of 1000 bytes
    // against a file of 1000 is not chosen, since it has to be strictly smaller. In the last case
    // the 10-byte frame's own name is reserved, so it is passed over.
    struct Case {
        const char* name;
        std::vector<PatchIndexItem> items;
        std::string reserved;
        std::string chosen; // the frame's name; "" for the whole file
    } cases[] = {
        {"the smaller of two held bases", {item(a, 300), item(b, 200), item("", 250)}, "", item(b, 200).fileName},
        {"a compressed copy smaller than the patches", {item(a, 300), item("", 100)}, "", item("", 100).fileName},
        {"a patch from a base the player lacks is passed over", {item(lacked, 10), item("", 400)}, "", item("", 400).fileName},
        {"only a patch from a base the player lacks", {item(lacked, 10)}, "", ""},
        {"a frame no smaller than the file", {item(a, 1000)}, "", ""},
        {"a frame under a name the update stores a resource under", {item(a, 10)}, item(a, 10).fileName, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto index = std::make_shared<vela::PatchIndex>("m.txt");
        for (const auto& i : c.items) index->Add(i);
        // HeldFiles gets a raw pointer to this list, so the list is kept in a local that outlives
        // the planner.
        auto held = vela::test::ResListOf({heldA, heldB});
        vela::ResTransferPlanner planner(index, vela::HeldFiles(held.get(), nullptr), {c.reserved});
        auto plan = planner.PlanFor(*target.entry);
        EXPECT_EQ(plan ? plan->frame.fileName : "", c.chosen);
    }
    auto heldList = vela::test::ResListOf({heldA});
    vela::ResTransferPlanner none(nullptr, vela::HeldFiles(heldList.get(), nullptr), {});
    EXPECT_FALSE(none.PlanFor(*target.entry).has_value()) << "without an index, the whole file";
}

TEST(ResTransferPlannerTest, AHeldBaseIsReadFromTheHotUpdateDirectoryRatherThanThePackage) {
    auto target = vela::test::MakeTestRes("GameRes/a.bin", vela::test::Pattern(1000, 1));
    auto base = vela::test::MakeTestRes("GameRes/a.bin", vela::test::Pattern(1000, 2));
    // The same content under a second path gives the same MD5, so both entries qualify as the
    // patch's base.
    auto again = vela::test::MakeTestRes("GameRes/b.bin", base.content);
    // The built-in entry comes first in the list, so a search that stopped at the first match
    // would pick the package.
    auto held = vela::test::ResListOf({base, again});
    (*held)[0]->isBuiltIn(true);
    (*held)[1]->isBuiltIn(false);
    PatchIndexItem i;
    i.filePath = target.entry->filePath();
    i.targetMd5 = target.entry->md5();
    i.baseMd5 = base.entry->md5();
    i.fileName = vela::PatchIndex::PatchName(i.baseMd5, i.targetMd5);
    i.size = 10;
    auto index = std::make_shared<vela::PatchIndex>("m.txt");
    index->Add(i);
    auto plan = vela::ResTransferPlanner(index, vela::HeldFiles(held.get(), nullptr), {}).PlanFor(*target.entry);
    ASSERT_TRUE(plan && plan->base);
    EXPECT_EQ(plan->base->place, vela::HeldFiles::Place::HotUpdate);
    // The two entries share an MD5, so the file name is what proves that the second one was
    // chosen.
    EXPECT_EQ(plan->base->entry->versionedFileName(), again.name());
}

} // namespace
