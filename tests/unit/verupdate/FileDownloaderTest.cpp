// What the downloader leaves on disk: only a file that passed its check, at
// its save path, and at most the partial file that a later attempt continues
// with a range request (checked whole, old part and new bytes together).
#include "engine/core/Debug.h"
#include "engine/core/File.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/verupdate/FileDownloader.h"
#include "framework/verupdate/PartialDownloads.h"
#include "tests/support/TestResources.h"
#include "tests/unit/verupdate/TransferTestFixture.h"

#include <cerrno>
#include <memory>
#include <optional>

namespace {

using engine::ScriptedResponse;
using vela::DownloadFileErrorType;
using vela::FileDownloader;

// Every download here asks for this address, and the tests script their answers against it.
const char* kUrl = "http://cdn.test/gp/0123abcd.txt";
const std::string kBody = "summary;line\npath/a.txt;3;0123abcd;42";

int64_t Crc(const std::string& text) { return vela::IntegrityUtility::CalcCrc32(engine::Bytes(text.begin(), text.end())); }

// Tally filled by the download callbacks; -1 and None mark that no failure has been reported yet,
// since 0 is a code that real failures carry.
struct Outcome {
    int successes = 0;
    int failures = 0;
    DownloadFileErrorType type = DownloadFileErrorType::None;
    int64_t code = -1;
    int calls() const { return successes + failures; }
};

// Configures a downloader and starts it. Size, content and listing are all set before Download is
// called. The callbacks refer to `out`, so it must outlive the reports, and the caller keeps the
// returned pointer to cancel or query the download.
std::shared_ptr<FileDownloader> Download(const std::string& savePath, int64_t crc, Outcome& out, int32_t bound = 0,
                                         int64_t expectedSize = 0, std::shared_ptr<const vela::PartialDownloads> listed = nullptr,
                                         const vela::VersionedRes* content = nullptr) {
    auto downloader = std::make_shared<FileDownloader>(kUrl, savePath, crc, bound);
    downloader->SetExpectedSize(expectedSize);
    if (content) downloader->SetExpectedContent(*content);
    downloader->UsePartialDownloads(std::move(listed));
    downloader->Download(FileDownloader::OnDownloaded([&out] { ++out.successes; }),
                         FileDownloader::OnDownloadFailure([&out](DownloadFileErrorType type, int64_t code) {
                             ++out.failures;
                             out.type = type;
                             out.code = code;
                         }));
    return downloader;
}

class FileDownloaderTest : public vela::test::ScriptedTransferTest {
protected:
    // Everything in the directory of `path` except `path` itself and its
    // partial file (kept on purpose: a later attempt continues it).
    static std::vector<std::string> Others(const std::string& path) {
        // Files found here are leftovers such as temporary names. Parts that belong to other save
        // paths in the same directory count too, so a test that reuses a directory has to clear
        // them between cases.
        std::vector<std::string> others;
        for (auto& f : engine::Directory::GetFiles(engine::Path::GetDirectoryName(path)))
            if (f != path && f != FileDownloader::PartialPathOf(path)) others.push_back(f);
        return others;
    }
};

TEST_F(FileDownloaderTest, WritesTheCheckedFileCreatingItsDirectoryChain) {
    net->Respond(kUrl, ScriptedResponse::Ok(kBody));
    const std::string savePath = dir.Sub("MyRes/deep/er/manifest.txt");
    Outcome out;
    auto downloader = Download(savePath, Crc(kBody), out);
    EXPECT_EQ(out.calls(), 0) << "nothing is reported from within Download";
    RunSeconds(1);
    EXPECT_EQ(out.successes, 1);
    EXPECT_EQ(out.failures, 0);
    EXPECT_EQ(engine::File::ReadAllText(savePath), kBody);
    EXPECT_TRUE(Others(savePath).empty());
}

TEST_F(FileDownloaderTest, ReplacesAnExistingFileAndWritesAnEmptyBody) {
    const std::string savePath = dir.Sub("a.txt");
    engine::File::WriteAllText(savePath, "old");
    net->Respond(kUrl, ScriptedResponse::Ok(""));
    Outcome out;
    auto downloader = Download(savePath, 0, out);
    RunSeconds(1);
    EXPECT_EQ(out.successes, 1);
    // Existence and length are checked apart: an empty body must still replace the old file with
    // an empty one, not count as nothing to write.
    EXPECT_TRUE(engine::File::Exists(savePath));
    EXPECT_EQ(engine::File::Length(savePath), 0);
}

TEST_F(FileDownloaderTest, FailedFetchLeavesTheSavePathAsItWas) {
    // One failing answer and the report it should lead to; `code` is the HTTP status where a
    // status caused the failure and 0 otherwise.
    struct Case {
        const char* name;
        ScriptedResponse answer;
        int64_t crc;
        DownloadFileErrorType type;
        int64_t code;
    };
    const Case cases[] = {
        {"CRC mismatch twice", ScriptedResponse::Ok("damaged bytes"), Crc(kBody), DownloadFileErrorType::MultiCrc32Error, 0},
        {"404", ScriptedResponse::Status(404, "not here"), Crc(kBody), DownloadFileErrorType::HttpError, 404},
        {"504 twice", ScriptedResponse::Status(504, "gateway"), Crc(kBody), DownloadFileErrorType::MultiTimeout, 504},
        {"cut mid-way twice", ScriptedResponse::Ok(kBody).DroppedAfter(10), Crc(kBody), DownloadFileErrorType::NoNetwork, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row calls SetUp and TearDown itself, besides the calls the framework makes around
        // the test, so that requests and answers of one row do not reach the next.
        SetUp();
        const std::string savePath = dir.Sub(std::string("case/") + c.name + ".txt");
        engine::Directory::CreateDirectory(dir.Sub("case"));
        engine::File::WriteAllText(savePath, "previous content");
        // This answer stands for every request, so a retry meets the same failure again; that is
        // what the rows marked "twice" rely on.
        net->Respond(kUrl, c.answer);
        Outcome out;
        auto downloader = Download(savePath, c.crc, out);
        RunUntil([&] { return out.calls() > 0; });
        // Ten more seconds after the first report leave room for a late retry or a second report,
        // which the count of 1 then rules out.
        RunSeconds(10);
        EXPECT_EQ(out.calls(), 1);
        EXPECT_EQ(out.failures, 1);
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.code, c.code);
        EXPECT_EQ(engine::File::ReadAllText(savePath), "previous content");
        EXPECT_TRUE(Others(savePath).empty()) << "no temporary file is left";
        const std::string part = FileDownloader::PartialPathOf(savePath);
        if (engine::File::Exists(part)) {
            // Searching backwards from position 0 can match only at the start, so a result of 0
            // means "begins with". A body cut after 10 bytes may leave "summary;li", whereas
            // "damaged bytes" would fail.
            EXPECT_EQ(kBody.rfind(engine::File::ReadAllText(part), 0), 0u) << "a partial file holds only a start of the body";
            // Without this the next row, which uses the same directory, would find the part and
            // take it for a leftover temporary file.
            engine::File::Delete(part);
        }
        engine::File::Delete(savePath);
        TearDown();
    }
}

TEST_F(FileDownloaderTest, ACheckFailureThenTheRightBodyKeepsOnlyTheRightOne) {
    // The first request uses up this answer and the retry gets the standing one. The damaged body
    // has 31 bytes and the right one 37, so joining them would give 68 and show in the comparison.
    net->RespondOnce(kUrl, ScriptedResponse::Ok("damaged bytes of another length"));
    net->Respond(kUrl, ScriptedResponse::Ok(kBody));
    const std::string savePath = dir.Sub("m.txt");
    Outcome out;
    auto downloader = Download(savePath, Crc(kBody), out);
    RunSeconds(1);
    EXPECT_EQ(out.successes, 1);
    EXPECT_EQ(engine::File::ReadAllText(savePath), kBody);
    EXPECT_TRUE(Others(savePath).empty());
}

TEST_F(FileDownloaderTest, WriteFailuresReportIOErrorWithTheOsCode) {
    struct Case {
        const char* name;
        std::string savePath;
        // The expected errno, or 0 where any nonzero code will do.
        int code;
    };
    // Both obstacles are made once, before the rows, and are checked after the loop to be just as
    // they were.
    engine::File::WriteAllText(dir.Sub("plain-file"), "x");
    engine::Directory::CreateDirectory(dir.Sub("a-directory"));
    const Case cases[] = {
        {"a parent is a file", dir.Sub("plain-file/sub/m.txt"), 0},
        {"the save path is a directory", dir.Sub("a-directory"), EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The body matches its CRC, so writing it is the one step left that can fail.
        net->Respond(kUrl, ScriptedResponse::Ok(kBody));
        Outcome out;
        auto downloader = Download(c.savePath, Crc(kBody), out);
        RunSeconds(5);
        EXPECT_EQ(out.calls(), 1);
        EXPECT_EQ(out.successes, 0);
        EXPECT_EQ(out.type, DownloadFileErrorType::IOError);
        EXPECT_NE(out.code, 0);
        if (c.code != 0) {
            EXPECT_EQ(out.code, c.code);
        }
        EXPECT_EQ(net->requests().size(), 1u) << "a write failure is not retried";
        TearDown();
    }
    EXPECT_EQ(engine::File::ReadAllText(dir.Sub("plain-file")), "x");
    EXPECT_TRUE(engine::Directory::GetFiles(dir.Sub("a-directory")).empty());
}

TEST_F(FileDownloaderTest, CancelReportsCancelAndWritesNothingBeforeTheFirstByte) {
    // The answer is due after 3 seconds and the Cancel comes after 1, so no byte has arrived. The
    // 5 seconds run afterwards go past the moment when it would have come.
    net->Respond(kUrl, ScriptedResponse::Ok(kBody).After(3));
    const std::string savePath = dir.Sub("m.txt");
    Outcome out;
    auto downloader = Download(savePath, Crc(kBody), out);
    RunSeconds(1);
    downloader->Cancel();
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.type, DownloadFileErrorType::Cancel);
    EXPECT_EQ(out.code, 0);
    RunSeconds(5);
    EXPECT_EQ(out.calls(), 1);
    EXPECT_FALSE(engine::File::Exists(savePath));
    // The whole directory is empty, so not even a partial file was created for a download without
    // data.
    EXPECT_TRUE(engine::Directory::GetFiles(dir.path()).empty());
}

// A server that honours "Range: bytes=N-" the way nginx does, for `body`.
engine::ScriptedTransport::Fallback RangeServer(std::string body) {
    // The lambda keeps its own copy of the body, so the server goes on working after the caller's
    // string is gone.
    return [body](const engine::ScriptedRequest& request) -> std::optional<ScriptedResponse> {
        auto range = request.Header("Range");
        if (!range) return ScriptedResponse::Ok(body);
        // Skips the six characters of "bytes=" and reads digits up to the dash: "bytes=20000-"
        // gives 20000.
        const size_t from = std::stoul(range->substr(std::string("bytes=").size()));
        if (from >= body.size()) return ScriptedResponse::Status(416).WithHeader("Content-Range", "bytes */" + std::to_string(body.size()));
        // The last position in Content-Range is inclusive, hence the minus one: from 20000 of
        // 50000 the header reads "bytes 20000-49999/50000" and the body has 30000 bytes.
        return ScriptedResponse::Status(206, body.substr(from))
            .WithHeader("Content-Range", "bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                                             std::to_string(body.size()));
    };
}

// Anyone can give a body the size and CRC-32 of a file (four chosen bytes);
// with its manifest entry a download is bound to the MD5 its name gives, also
// when the entry has no CRC-32 (0 or less), whole or resumed from a part.
TEST_F(FileDownloaderTest, ABodyThatIsNotTheFileItsNameGivesIsRefusedWhateverItsCrc32) {
    const std::string honest = vela::test::Pattern(40000, 3);
    // Its first 10,000 bytes are the honest file's, so an honest part continues it.
    const std::string forged =
        vela::test::WithCrc32(honest.substr(0, 10000) + vela::test::Pattern(30000, 4), static_cast<uint32_t>(Crc(honest)));
    // The test's precondition: if the two CRCs differed, the forged body would already fail on its
    // CRC and the MD5 check would not be exercised.
    ASSERT_EQ(Crc(forged), Crc(honest));
    const std::string md5 = vela::IntegrityUtility::CalcMD5(engine::Bytes(honest.begin(), honest.end()));
    const std::string forgedMd5 = vela::IntegrityUtility::CalcMD5(engine::Bytes(forged.begin(), forged.end()));
    // The first three rows download the forged body whole, with a matching CRC or none; the last
    // starts from 10000 honest bytes.
    struct Case {
        const char* name;
        int64_t entryCrc;
        std::string part; // left by an earlier attempt
    } cases[] = {
        {"the same size and CRC-32", Crc(honest), ""},
        {"an entry with CRC-32 0", 0, ""},
        {"an entry with CRC-32 -1", -1, ""},
        {"the forged rest of an honest part", Crc(honest), honest.substr(0, 10000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Opened per row, so a warning logged by an earlier row cannot satisfy this row's check.
        engine::LogCapture log;
        const std::string savePath = dir.Sub(std::string("MyRes/") + c.name + ".bin");
        engine::Directory::CreateDirectory(dir.Sub("MyRes"));
        if (!c.part.empty()) engine::File::WriteAllText(FileDownloader::PartialPathOf(savePath), c.part);
        // Ranges matter for the last row: the request for the rest from byte 10000 gets the forged
        // tail, and since both files share their first 10000 bytes, the joined result is exactly
        // the forged file.
        net->SetFallback(RangeServer(forged));
        // The entry carries the honest MD5, which the download is held to even where its CRC is 0
        // or -1.
        const vela::VersionedRes entry("RawFiles/f.bin", 40000, md5, c.entryCrc);
        Outcome out;
        auto downloader = Download(savePath, c.entryCrc, out, 0, 40000, nullptr, &entry);
        RunUntil([&] { return out.calls() > 0; });
        EXPECT_EQ(out.failures, 1);
        EXPECT_EQ(out.type, DownloadFileErrorType::MultiCrc32Error);
        EXPECT_FALSE(engine::File::Exists(savePath));
        EXPECT_FALSE(engine::File::Exists(FileDownloader::PartialPathOf(savePath))) << "a refused file is no start";
        EXPECT_TRUE(log.Contains(engine::LogType::Warning, "its MD5 is " + forgedMd5 + ", not the " + md5 + " of its name"))
            << testing::PrintToString(log.Messages());

        // The same save path is then served the honest file. A forged part left behind would be
        // continued here and spoil the result, so this also shows that a refusal does not block
        // later attempts.
        net->SetFallback(RangeServer(honest));
        Outcome fixed;
        auto again = Download(savePath, c.entryCrc, fixed, 0, 40000, nullptr, &entry);
        RunUntil([&] { return fixed.calls() > 0; });
        EXPECT_EQ(fixed.successes, 1);
        EXPECT_EQ(engine::File::ReadAllText(savePath), honest);
        TearDown();
    }
}

TEST_F(FileDownloaderTest, APartialFileIsContinuedWithARangeAndCheckedWhole) {
    const std::string body = vela::test::Pattern(50000, 7);
    // What lies on the disk, how the server treats ranges, and the requests that should follow
    // from the two.
    struct Case {
        const char* name;
        std::string part;                 // left by an earlier run
        bool serverHonoursRanges;
        const char* firstRange;           // the first request's Range header ("" none)
        size_t requests;
    } cases[] = {
        {"the rest is fetched and joined", body.substr(0, 20000), true, "bytes=20000-", 1},
        {"a server that sends the whole file instead", body.substr(0, 20000), false, "bytes=20000-", 1},
        {"a damaged part fails the whole check and is fetched whole", "X" + body.substr(1, 19999), true, "bytes=20000-", 2},
        {"a part as long as the file is no start", body, true, "", 1},
    };
    for (const Case& c : cases)
    for (bool listed : {false, true}) { // found on the disk, or in a listing of the directory
        SCOPED_TRACE(std::string(c.name) + (listed ? ", listed" : ", on the disk"));
        SetUp();
        const std::string savePath = dir.Sub("MyRes/file.bin");
        engine::Directory::CreateDirectory(dir.Sub("MyRes"));
        // Written before the download call below, whose listing is made while its arguments are
        // evaluated, so the listed variant sees the part.
        engine::File::WriteAllText(FileDownloader::PartialPathOf(savePath), c.part);
        if (c.serverHonoursRanges) net->SetFallback(RangeServer(body));
        else net->Respond(kUrl, ScriptedResponse::Ok(body));
        Outcome out;
        // The expected size is what a part can be measured against: the last row's part already
        // has all 50000 bytes, and its request carries no Range.
        auto downloader = Download(savePath, Crc(body), out, 0, static_cast<int64_t>(body.size()),
                                   listed ? vela::PartialDownloads::List(dir.Sub("MyRes")) : nullptr);
        RunUntil([&] { return out.calls() > 0; });
        EXPECT_EQ(out.successes, 1);
        EXPECT_EQ(engine::File::ReadAllText(savePath), body);
        EXPECT_FALSE(engine::File::Exists(FileDownloader::PartialPathOf(savePath)));
        // Asserted, not merely expected, because the lines below index into the requests.
        ASSERT_EQ(net->requests().size(), c.requests);
        EXPECT_EQ(net->requests()[0].Header("Range").value_or(""), c.firstRange);
        // The damaged part differs in its first byte but keeps its length of 20000, so the first
        // request still asks from there. The fault shows when the joined file is checked, and that
        // leads to the second request.
        if (c.requests > 1) {
            EXPECT_FALSE(net->requests()[1].Header("Range")) << "the retry asks for the whole file";
        }
        TearDown();
    }
}

// A listing is only as good as the moment it was made: a part that came,
// shrank or grew after it is never joined to a body at the wrong place (a
// part that grew would pass the CRC-32 of its first bytes and the body).
TEST_F(FileDownloaderTest, APartThatChangedAfterTheListingIsFetchedWholeNeverJoinedAmiss) {
    const std::string body = vela::test::Pattern(50000, 5);
    // The two part contents differ between listing and start. Joining a body from byte 20000 to a
    // part that shrank to 10000 would give 40000 bytes, and to one that grew to 25000 would give
    // 55000; both must end in a second, whole request.
    struct Case {
        const char* name;
        std::string listedPart; // on the disk when the directory is listed ("" none)
        std::string part;       // on the disk when the download starts
        const char* firstRange;
        size_t requests;
    } cases[] = {
        {"came after", "", body.substr(0, 20000), "", 1},
        {"shrank", body.substr(0, 20000), body.substr(0, 10000), "bytes=20000-", 2},
        {"grew", body.substr(0, 20000), body.substr(0, 25000), "bytes=20000-", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const std::string savePath = dir.Sub("file.bin");
        const std::string part = FileDownloader::PartialPathOf(savePath);
        if (!c.listedPart.empty()) engine::File::WriteAllText(part, c.listedPart);
        // The order is the point of the test: the listing is taken between the two writes, so it
        // describes the earlier state while the disk holds the later one.
        auto listed = vela::PartialDownloads::List(dir.path());
        engine::File::WriteAllText(part, c.part);
        net->SetFallback(RangeServer(body));
        Outcome out;
        auto downloader = Download(savePath, Crc(body), out, 0, static_cast<int64_t>(body.size()), listed);
        RunUntil([&] { return out.calls() > 0; });
        EXPECT_EQ(out.successes, 1);
        EXPECT_EQ(engine::File::ReadAllText(savePath), body);
        EXPECT_FALSE(engine::File::Exists(part));
        ASSERT_EQ(net->requests().size(), c.requests);
        // The first request follows the listing, not the disk: 20000 where it held a part of that
        // size, and no Range where it held none, though a part has come since.
        EXPECT_EQ(net->requests()[0].Header("Range").value_or(""), c.firstRange);
        EXPECT_FALSE(net->requests().back().Header("Range")) << "the whole file in the end";
        TearDown();
    }
}

TEST_F(FileDownloaderTest, AListingHoldsThePartsOfItsDirectoryOnly) {
    // A directory whose name ends like a part's, to show that the suffix alone does not make an
    // entry.
    engine::Directory::CreateDirectory(dir.Sub("cache/sub.part"));
    engine::File::WriteAllText(dir.Sub("cache/a.bin.part"), "12345");
    engine::File::WriteAllText(dir.Sub("cache/empty.bin.part"), "");
    engine::File::WriteAllText(dir.Sub("cache/b.bin"), "whole");
    auto listed = vela::PartialDownloads::List(dir.Sub("cache"));
    struct Case {
        std::string path;
        // Zero and no value are different answers: 0 says that the listed directory holds no part
        // of that name, or an empty one, while nullopt says that the listing cannot speak for the
        // path. A subdirectory counts as elsewhere.
        std::optional<uint64_t> size;
    } cases[] = {
        {dir.Sub("cache/a.bin.part"), 5},
        {dir.Sub("cache/empty.bin.part"), 0},
        {dir.Sub("cache/b.bin.part"), 0},
        {dir.Sub("cache/sub.part"), 0}, // a directory is no part
        {dir.Sub("elsewhere/a.bin.part"), std::nullopt},
        {dir.Sub("cache/sub.part/a.bin.part"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(listed->SizeOf(c.path), c.size);
    }
    // Listing a directory that does not exist still yields a usable listing, which answers 0 for
    // paths in that directory.
    EXPECT_EQ(vela::PartialDownloads::List(dir.Sub("missing"))->SizeOf(dir.Sub("missing/a.bin.part")), 0u);
}

TEST_F(FileDownloaderTest, ABrokenTransferKeepsWhatCameAndTheRetryAsksOnlyForTheRest) {
    const std::string body = vela::test::Pattern(50000, 3);
    // The first request gets this broken answer, and once it is used up the range server below
    // answers the retry.
    net->RespondOnce(kUrl, ScriptedResponse::Ok(body).DroppedAfter(30000));
    net->SetFallback(RangeServer(body));
    const std::string savePath = dir.Sub("file.bin");
    Outcome out;
    auto downloader = Download(savePath, Crc(body), out, 0, static_cast<int64_t>(body.size()));
    RunUntil([&] { return out.calls() > 0; });
    EXPECT_EQ(out.successes, 1);
    EXPECT_EQ(engine::File::ReadAllText(savePath), body);
    ASSERT_EQ(net->requests().size(), 2u);
    EXPECT_EQ(net->requests()[1].Header("Range").value_or(""), "bytes=30000-");
    EXPECT_EQ(downloader->progressBytes(), 50000u) << "30000 bytes, then the 20000 of the rest";
}

TEST_F(FileDownloaderTest, ARefusedRangeDropsThePartAndFetchesTheWholeAtOnce) {
    const std::string body = vela::test::Pattern(5000, 1);
    const std::string savePath = dir.Sub("file.bin");
    // The 100 bytes give the downloader something to continue, so that its first request asks for
    // a range the server can refuse.
    engine::File::WriteAllText(FileDownloader::PartialPathOf(savePath), body.substr(0, 100));
    // The refusal names a file of 10 bytes, shorter than the part, so the part cannot be a start
    // of what the server holds.
    net->RespondOnce(kUrl, ScriptedResponse::Status(416).WithHeader("Content-Range", "bytes */10"));
    net->Respond(kUrl, ScriptedResponse::Ok(body));
    Outcome out;
    auto downloader = Download(savePath, Crc(body), out, 0, static_cast<int64_t>(body.size()));
    RunUntil([&] { return out.calls() > 0; });
    EXPECT_EQ(out.successes, 1);
    EXPECT_EQ(engine::File::ReadAllText(savePath), body);
    EXPECT_EQ(net->requests().size(), 2u);
    // Two requests were sent but no retry was counted, so a refused range does not use up the
    // attempts kept for real failures.
    EXPECT_EQ(downloader->retryTimes(), 0) << "not counted as a retry";
}

} // namespace
