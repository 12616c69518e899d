// A resource update with a patch index over libcurl: new files come as
// patches from files the player holds or as compressed copies, the figures
// show the bytes really transferred, any failure of a patch falls back to the
// whole file, and a run killed during a patch resumes without fetching again
// what is whole.
#include "tests/integration/resupdate/ResUpdateFixture.h"

#include "framework/assets/EncryptUtility.h"
#include "framework/assets/ZstdDelta.h"
#include "framework/core/BuildSettings.h"
#include "framework/verupdate/PatchIndex.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using vela::PatchIndexItem;
using vela::test::Pattern;
using vela::test::Progress;
using vela::test::ResListOf;
using vela::test::TestRes;
using vela::test::TestResponse;
using Bytes = engine::Bytes;

// Both helpers convert byte for byte, so content with zero bytes or ciphertext in it passes
// between strings and Bytes unchanged.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string Key() { return vela::BuildSettings::Instance().aesKey(); }
std::string IV() { return vela::BuildSettings::Instance().aesIV(); }
// The patch test compares a rebuilt file with a string made here, so equal text, key and IV must
// give equal ciphertext.
std::string Encrypted(const std::string& plain) { return S(vela::EncryptUtility::AesEncrypt(B(plain), Key(), IV())); }

// `text` with a few bytes changed in its middle and a tail added: a new version of it.
std::string Changed(std::string text, const std::string& change) {
    // The change overwrites as many bytes as it has, so only the tail makes the text longer:
    // 300000 bytes with the 15 of "one new texture" become 300000 + 1 + 15 = 300016.
    text.replace(text.size() / 2, change.size(), change);
    return text + "-" + change;
}

class ResUpdaterPatchTest : public vela::test::ResUpdateOverCurlTest {
protected:
    // A file of the version in force, installed in the hot-update directory.
    TestRes Install(const std::string& filePath, const std::string& content) {
        // The entry is made from the intact content. A test that damages the file afterwards
        // leaves the entry, and the MD5 that Offer takes from it, describing the intact file.
        TestRes res = vela::test::MakeTestRes(filePath, content);
        engine::Directory::CreateDirectory(vela::Config::hotUpdateResDir());
        engine::File::WriteAllText(HotPath(res), content);
        return res;
    }
    // Lists `frame` for `target` in the index and serves it (`served` instead when given).
    PatchIndexItem Offer(const TestRes& target, const Bytes& frame, const TestRes* base, bool plain,
                         std::optional<std::string> served = std::nullopt) {
        // The item is computed from `frame` even when `served` replaces the bytes sent, so a test
        // can make the download disagree with the index. A null `base` lists a compressed copy,
        // which names no base MD5; `plain` says that the frame was made from decrypted text.
        PatchIndexItem item = vela::test::IndexItemFor(target, frame, base != nullptr, base ? base->entry->md5() : "", plain);
        index->Add(item);
        // A later Respond for the same path takes the place of this answer; the 404 case and the
        // throttled download rely on that.
        server.Respond(FramePath(item), TestResponse::Ok(served ? *served : S(frame)));
        return item;
    }
    std::string LogText() const {
        std::string text;
        for (const std::string& line : log.Messages()) text += line + "\n";
        return text;
    }
    // The frame has one file name for both sides: below the server's resource path here, and in
    // the temporary cache directory in CachedFrame.
    static std::string FramePath(const PatchIndexItem& item) { return "/res/GP/" + item.fileName; }
    static std::string CachedFrame(const PatchIndexItem& item) { return vela::Config::tempCacheResDir() + "/" + item.fileName; }

    // Only starts the run; RunToEnd carries it through. Offer has to be called earlier, so that
    // the index is filled when the updater gets it.
    void StartWithIndex(const std::vector<TestRes>& held, const std::vector<TestRes>& target) {
        updater = std::make_shared<vela::ResUpdater>();
        displayer = std::make_shared<vela::test::RecordingDisplayer>();
        auto cur = ResListOf(held);
        // The held files were written by Install to the hot-update directory, so their entries
        // must not send the updater to the package for a patch's base.
        for (auto& entry : *cur) entry->isBuiltIn(false);
        updater->Init(cur, ResListOf(target), &alerter, displayer);
        // The index is handed over after Init and before DoStart, so it is in place when the
        // update task begins.
        updater->UsePatchIndex(index);
        task = host->StartFrameTask(updater->DoStart());
    }

    // Offer fills it and StartWithIndex passes it on. A test that plays several cases puts a new
    // one here when the items of the last case must not remain.
    std::shared_ptr<vela::PatchIndex> index = std::make_shared<vela::PatchIndex>("target.txt");
};

TEST_F(ResUpdaterPatchTest, NewFilesComeAsPatchesOrCompressedCopiesAndTheFiguresShowTheBytesTransferred) {
    const std::string bundleV1 = Pattern(300000, 1), tableV1 = Pattern(100000, 2);
    TestRes bundleBase = Install("AssetBundles/ui.vbundle.bin", bundleV1);
    // The table lies on the disk encrypted, but its patch below is made between the plain texts.
    // The updater therefore has to decrypt the base, apply the patch and encrypt the result to
    // arrive at the target's bytes.
    TestRes tableBase = Install("RawFiles/Txts/items.txt", Encrypted(tableV1));
    const std::string bundleV2 = Changed(bundleV1, "one new texture");
    const std::string tableV2 = Changed(tableV1, "new rows");
    TestRes bundle = vela::test::MakeTestRes("AssetBundles/ui.vbundle.bin", bundleV2);
    TestRes table = vela::test::MakeTestRes("RawFiles/Txts/items.txt", Encrypted(tableV2));
    // A text that compresses well, and a file with nothing in the index.
    TestRes text = vela::test::MakeTestRes("RawFiles/Txts/notes.txt", Encrypted(std::string(50000, 'n') + "end"));
    TestRes whole = Serve("RawFiles/noise.bin", Pattern(20000, 3));
    // The whole files are served too, so a patch that was given up would still end in success; the
    // request counts below are what tells the two ways apart.
    for (const TestRes* res : {&bundle, &table, &text}) server.Respond(ServedPath(*res), TestResponse::Ok(res->content));

    auto bundlePatch = Offer(bundle, vela::ZstdDelta::MakePatch(B(bundleV1), B(bundleV2), 3), &bundleBase, false);
    auto tablePatch = Offer(table, vela::ZstdDelta::MakePatch(B(tableV1), B(tableV2), 3), &tableBase, true);
    // With no base the frame must hold the full text, 50003 bytes of it, and unpacks without any
    // held file. The text is accordingly missing from the held list below.
    auto textCopy = Offer(text, vela::ZstdDelta::Compress(B(std::string(50000, 'n') + "end"), 3), nullptr, true);
    StartWithIndex({bundleBase, tableBase}, {bundle, table, text, whole});
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();

    for (const TestRes* res : {&bundle, &table, &text, &whole}) {
        SCOPED_TRACE(res->entry->filePath());
        // For the two encrypted texts this compares ciphertext, so it covers the encryption after
        // the rebuild as well as the patch.
        EXPECT_EQ(engine::File::ReadAllText(HotPath(*res)), res->content);
    }
    for (const auto* item : {&bundlePatch, &tablePatch, &textCopy}) EXPECT_EQ(server.RequestCount(FramePath(*item)), 1u);
    for (const TestRes* res : {&bundle, &table, &text}) EXPECT_EQ(server.RequestCount(ServedPath(*res)), 0u);
    EXPECT_EQ(server.RequestCount(ServedPath(whole)), 1u);
    // Expected cost: the sizes of the three frames plus the 20000 bytes of the one file without an
    // index item.
    const auto transferred = static_cast<int32_t>(bundlePatch.size + tablePatch.size + textCopy.size + whole.entry->size());
    // The whole files would be about 300016 + 100009 + 50003 + 20000 = 470028 bytes, before any
    // padding by the encryption. The bound leaves the three frames 30000 bytes together.
    EXPECT_LT(transferred, 30000 + 20000) << "far less than the 470 kB of whole files";
    // The first report already counts the frames' sizes in its total, not those of the files they
    // produce, so the total need not shrink later.
    EXPECT_EQ(displayer->downloadProgress.front(), (Progress{4, 0, transferred, 0}));
    EXPECT_EQ(displayer->downloadProgress.back(), (Progress{4, 4, transferred, transferred}));
    EXPECT_TRUE(log.Contains("【√√√】Rebuilt from its patch from " + HotPath(bundleBase)));
    EXPECT_TRUE(log.Contains("【√√√】Rebuilt from its compressed copy: \"RawFiles/Txts/notes.txt\""));
}

TEST_F(ResUpdaterPatchTest, AnyFailureOfAPatchFallsBackToTheWholeFileWithOneLineSayingWhy) {
    const std::string v1 = Pattern(200000, 4);
    const std::string v2 = Changed(v1, "changed");
    const std::string otherBase = Pattern(200000, 5);
    // 100000 bytes the held base has, then 100000 that only the other base has. A patch made
    // against the other base can refer to the second half instead of carrying it.
    const std::string fromOtherBase = v1.substr(0, 100000) + otherBase.substr(0, 100000);
    struct Case {
        const char* name;
        // Offers a frame for `target` (held: `base`), or breaks things otherwise.
        std::function<PatchIndexItem(const TestRes& target, const TestRes& base)> offer;
        const char* why;
        // Points to a string of the test body, which outlives the loop over the cases.
        const std::string* content = nullptr; // the target's; v2 when null
    } cases[] = {
        {"the server lacks the patch",
         [&](const TestRes& target, const TestRes& base) {
             // Offer registers a good answer first; the 404 set after it replaces that, while the
             // item stays in the index.
             auto item = Offer(target, vela::ZstdDelta::MakePatch(B(v1), B(v2), 3), &base, false);
             server.Respond(FramePath(item), TestResponse::Status(404));
             return item;
         },
         "its download failed: HttpError 404"},
        {"the server sends other bytes for the patch",
         [&](const TestRes& target, const TestRes& base) {
             Bytes patch = vela::ZstdDelta::MakePatch(B(v1), B(v2), 3);
             std::string other = S(patch);
             // Changes bits of one byte and keeps the length, so the size still agrees and the
             // CRC-32 has to find the difference.
             other[other.size() / 2] ^= 0x11;
             return Offer(target, patch, &base, false, other);
         },
         "its download failed: MultiCrc32Error"},
        {"a patch bomb",
         [&](const TestRes& target, const TestRes& base) {
             // 64 << 20 is 67108864 bytes, against a target of 200000 + 1 + 7 = 200008. The frame
             // is small and arrives intact, so it has to be refused for the size it would unpack
             // to.
             return Offer(target, vela::ZstdDelta::Compress(Bytes(64 << 20, 'b'), 1), &base, false);
         },
         "would write 67108864 bytes"},
        {"a patch made against another base",
         [&](const TestRes& target, const TestRes& base) {
             // The target copies half of the other base, which the held one lacks.
             return Offer(target, vela::ZstdDelta::MakePatch(B(otherBase), B(target.content), 3), &base, false);
         },
         "does not apply", &fromOtherBase},
        {"a held base that was damaged",
         [&](const TestRes& target, const TestRes& base) {
             std::string damaged = v1;
             // One bit differs and the length is the same. The patch itself is good, so the base's
             // MD5 is what has to stop it.
             damaged[7] ^= 1;
             engine::File::WriteAllText(HotPath(base), damaged);
             return Offer(target, vela::ZstdDelta::MakePatch(B(v1), B(v2), 3), &base, false);
         },
         "is not the file its MD5 names"},
        {"a result with the entry's size and CRC-32 but other bytes",
         [&](const TestRes& target, const TestRes& base) {
             std::string forged = v2;
             forged.replace(1000, 6, "forged");
             // The replacement keeps the length and this step restores the CRC-32, which leaves
             // the MD5 of the rebuilt file as the check that can tell it from the target.
             forged = vela::test::WithCrc32(forged, static_cast<uint32_t>(target.entry->crc32()));
             return Offer(target, vela::ZstdDelta::MakePatch(B(v1), B(forged), 3), &base, false);
         },
         "its MD5 is "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp and TearDown once around the whole test body, so each case renews
        // the player by hand; the last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        log.Clear();
        // A new index for each case: an item left from an earlier one would offer its frame for
        // the same target.
        index = std::make_shared<vela::PatchIndex>("target.txt");
        TestRes base = Install("GameRes/level.bin", v1);
        TestRes target = Serve("GameRes/level.bin", c.content ? *c.content : v2);
        // Counted before the run, because cases with equal content ask for the same path and
        // earlier requests may be in the number already.
        const size_t wholeRequests = server.RequestCount(ServedPath(target));
        auto item = c.offer(target, base);
        StartWithIndex({base}, {target});
        ASSERT_TRUE(RunToEnd());
        EXPECT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
        EXPECT_EQ(engine::File::ReadAllText(HotPath(target)), target.content);
        EXPECT_EQ(server.RequestCount(ServedPath(target)), wholeRequests + 1) << "the whole file, once";
        EXPECT_TRUE(log.Contains("is not used, the whole file is downloaded")) << LogText();
        EXPECT_TRUE(log.Contains(c.why)) << LogText();
        // The whole file's bytes join the figures when the patch is given up.
        const Progress last = displayer->downloadProgress.back();
        EXPECT_EQ(last.completedIndex, 1);
        // Completed and total must meet at the end although the total grew on the way; the entry
        // counts once, whether or not its frame was fetched first.
        EXPECT_EQ(last.completedSize, last.totalSize);
        EXPECT_GE(last.totalSize, target.entry->size());
        // A frame left in the cache would be taken by the next run as a finished download, as the
        // leftover cases of the next test show, and would fail again.
        EXPECT_FALSE(engine::File::Exists(CachedFrame(item))) << "a frame that failed is not tried again";
    }
}

TEST_F(ResUpdaterPatchTest, AKilledPatchDownloadIsResumedAndWhatIsWholeOrHalfDoneIsCheckedNotRefetched) {
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "ThreadSanitizer does not follow a child that starts threads after forking a threaded process";
#endif
    // A patch of some 600 kB: more than a download gathers in memory, so its part is on the disk.
    const std::string v1 = Pattern(3000000, 6);
    // 600000 new bytes go in between the two halves of the base, so v2 has 3600000. The base
    // cannot supply them, so the patch has to carry them; the assertion below makes sure it is
    // large enough.
    const std::string v2 = v1.substr(0, 1500000) + Pattern(600000, 9) + v1.substr(1500000);
    TestRes base = Install("GameRes/world.bin", v1);
    TestRes target = Serve("GameRes/world.bin", v2);
    const Bytes patch = vela::ZstdDelta::MakePatch(B(v1), B(v2), 3);
    ASSERT_GT(patch.size(), 500000u);
    auto item = Offer(target, patch, &base, false);
    // The first run gets the patch slowly and is killed with part of it in the cache.
    server.Respond(FramePath(item), TestResponse::Ok(S(patch)).Throttled(200000));
    const std::string part = vela::FileDownloader::PartialPathOf(CachedFrame(item));
    // The child runs the updater in a copy of this process, while the server goes on answering in
    // the parent, since fork copies only the calling thread. What the child changes in memory is
    // lost with it; the files it writes are what the next run finds.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StartWithIndex({base}, {target});
        RunToEnd(60s);
        ::_exit(0);
    }
    auto until = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    // The part does not exist until the download first writes to the disk, which counts as 0
    // bytes.
    auto partBytes = [&] { return engine::File::Exists(part) ? engine::File::Length(part) : 0; };
    // Stops at 300000 bytes, after 30 seconds, or when the child has ended by itself: waitpid with
    // WNOHANG gives 0 only while it still runs.
    while (partBytes() < 300000 && std::chrono::steady_clock::now() < until && ::waitpid(child, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(1ms);
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    // Measured again after the child was killed and waited for, so nothing writes to the part any
    // more.
    const int64_t had = partBytes();
    ASSERT_GE(had, 300000) << "the kill landed during the patch's download";
    ASSERT_LT(had, static_cast<int64_t>(patch.size()));

    // The next run continues the patch where it stopped and takes no whole file.
    server.Respond(FramePath(item), TestResponse::Ok(S(patch)));
    const size_t before = server.requests().size();
    StartWithIndex({base}, {target});
    ASSERT_TRUE(RunToEnd());
    ASSERT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
    EXPECT_EQ(engine::File::ReadAllText(HotPath(target)), target.content);
    // Exactly one further request: the rest of the patch, with neither a second try nor the whole
    // file.
    ASSERT_EQ(server.requests().size(), before + 1);
    const std::string range = server.requests().back().Header("Range");
    EXPECT_EQ(range.rfind("bytes=", 0), 0u) << "resumed with a range";
    // Skips the 6 characters of "bytes=" and reads up to the dash: "bytes=300000-" gives 300000. A
    // start of 0 would mean that the part was thrown away.
    EXPECT_GE(std::stoll(range.substr(6)), 300000);
    EXPECT_EQ(server.RequestCount(ServedPath(target)), 0u);

    // A patch left whole by a run killed before it was applied is applied
    // without a download; a rebuilt file that a kill left unfinished under its
    // name is not taken, it is rebuilt.
    struct Leftover {
        const char* name;
        std::function<void()> leave;
    } leftovers[] = {
        {"the whole patch", [&] { engine::File::WriteAllBytes(CachedFrame(item), patch); }},
        {"the whole patch and a half-written result", [&] {
             engine::File::WriteAllBytes(CachedFrame(item), patch);
             // The right first 1800000 bytes followed by 1800000 zeros: the length equals that of
             // v2, so a check of the size alone would accept it.
             engine::File::WriteAllText(CachePath(target), v2.substr(0, v2.size() / 2) + std::string(v2.size() / 2, '\0'));
         }},
    };
    for (const Leftover& l : leftovers) {
        SCOPED_TRACE(l.name);
        TearDown();
        SetUp();
        // The base has to be installed again for the renewed player. The index is kept, and since
        // the content is the same its item still names this base's MD5.
        base = Install("GameRes/world.bin", v1);
        l.leave();
        // The runs above have already asked for this frame, so the check compares counts instead
        // of expecting 0.
        const size_t frameRequests = server.RequestCount(FramePath(item));
        StartWithIndex({base}, {target});
        ASSERT_TRUE(RunToEnd());
        ASSERT_TRUE(updater->IsFinalSuccess()) << updater->failureReason();
        EXPECT_EQ(engine::File::ReadAllText(HotPath(target)), target.content);
        EXPECT_EQ(server.RequestCount(FramePath(item)), frameRequests) << "the whole patch is not fetched again";
        EXPECT_EQ(server.RequestCount(ServedPath(target)), 0u);
    }
}

} // namespace
