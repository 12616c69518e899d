// Download handlers through the scripted transport: what each keeps of an
// answer, streaming into files, and failed writes.
#include "tests/unit/net/NetTestFixture.h"

#include "engine/core/File.h"
#include "engine/net/DownloadHandlerFile.h"
#include "engine/net/DownloadHandlerResumableFile.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using engine::ScriptedResponse;
using engine::WebRequest;
using engine::WebRequestResult;

// Runs web requests against scripted answers and checks what ends up on disk, in memory and in the
// request's result. The fixture registers four URLs, three of them sharing one body; a test picks
// a URL, may give the request a handler, sends it and steps the manual clock until it is done. A
// handler moves into its request, so a test reads it afterwards through the request or through a
// raw pointer taken before the move. Files go into the fixture's temporary directory, where the
// looping file tests give each case a folder of its own.
class DownloadHandlerTest : public vela::test::ScriptedNetTest {
protected:
    // The base SetUp has to run first: it sets `net` and clears the answers registered before. The
    // body is 40,003 bytes long, so the dropped answer breaks off about half way, at 20,000.
    void SetUp() override {
        ScriptedNetTest::SetUp();
        net->Respond("http://cdn.test/ok", ScriptedResponse::Ok(body));
        net->Respond("http://cdn.test/missing", ScriptedResponse::Status(404, "error page"));
        net->Respond("http://cdn.test/dropped", ScriptedResponse::Ok(body).DroppedAfter(20000));
        net->Respond("http://cdn.test/slow", ScriptedResponse::Ok(body).After(30));
    }
    // The run of equal letters ends in three different ones, so a copy that lost its tail differs
    // in content as well as in length.
    const std::string body = std::string(40000, 'a') + "end";
    vela::test::TempDir dir;
};

// The target says "old" before each request, so a handler that emptied or removed it before the
// answer was complete would show up in the three failing rows.
TEST_F(DownloadHandlerTest, FileHandlerReplacesThePathOnlyOnSuccess) {
    struct Case {
        const char* name;
        std::string url;
        int timeout;
        WebRequestResult result;
        std::string fileAfter;
    } cases[] = {
        {"success", "http://cdn.test/ok", 0, WebRequestResult::Success, body},
        {"error page", "http://cdn.test/missing", 0, WebRequestResult::ProtocolError, "old"},
        {"broken connection", "http://cdn.test/dropped", 0, WebRequestResult::ConnectionError, "old"},
        {"time-out", "http://cdn.test/slow", 10, WebRequestResult::ConnectionError, "old"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.Sub(std::string(c.name) + "/f.bin");
        engine::Directory::CreateDirectory(engine::Path::GetDirectoryName(target));
        engine::File::WriteAllText(target, "old");
        auto request = WebRequest::Get(c.url);
        // In the time-out row the limit of 10 runs out before the answer, which is held back for
        // 30. The clock is manual, so this takes frames and no real waiting.
        request.SetTimeout(c.timeout);
        request.SetDownloadHandler(std::make_unique<engine::DownloadHandlerFile>(target));
        request.Send();
        TimeUntilDone(request);
        EXPECT_EQ(request.result(), c.result) << request.error();
        EXPECT_EQ(engine::File::ReadAllText(target), c.fileAfter);
        // The folder holds nothing but the target, so a count of 2 means that a temporary file was
        // left beside it.
        EXPECT_EQ(engine::Directory::GetFiles(engine::Path::GetDirectoryName(target)).size(), 1u) << "no temporary file left";
    }
}

// A partial file asked to commit moves onto its path only when the answer is a
// success and the caller's check approves the whole file.
TEST_F(DownloadHandlerTest, PartialFileCommitsOnlyWhatSucceededAndPassedTheCheck) {
    // The rows differ in what becomes of the partial file. A broken connection keeps its 20,000
    // bytes and a refused or failed commit keeps all 40,003, while the text of an error page is no
    // part of the wanted file and leaves no partial file behind.
    struct Case {
        const char* name;
        std::string url;
        bool approve;
        bool pathIsADirectory;
        int commitResult; // 0 committed, -1 nothing committed, otherwise the OS code
        std::string pathAfter;
        bool partLeft;
        size_t partBytes; // what the partial file keeps, when left
    } cases[] = {
        {"success, approved", "http://cdn.test/ok", true, false, 0, body, false, 0},
        {"success, refused by the check", "http://cdn.test/ok", false, false, -1, "old", true, body.size()},
        {"error page", "http://cdn.test/missing", true, false, -1, "old", false, 0},
        {"broken connection", "http://cdn.test/dropped", true, false, -1, "old", true, 20000},
        {"the path cannot be replaced", "http://cdn.test/ok", true, true, EISDIR, "", true, body.size()},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = dir.Sub(std::string(c.name) + "/f.bin");
        const std::string part = target + ".part";
        engine::Directory::CreateDirectory(engine::Path::GetDirectoryName(target));
        // A directory with something in it stands where the file should go. A file cannot be
        // renamed onto a directory, so the commit fails with EISDIR after the download itself
        // succeeded.
        if (c.pathIsADirectory) {
            engine::Directory::CreateDirectory(target + "/inside");
        } else {
            engine::File::WriteAllText(target, "old");
        }
        auto handler = std::make_unique<engine::DownloadHandlerResumableFile>(part, 0);
        // The request takes the handler over below, so this pointer may be used only while
        // `request` is in scope.
        auto* file = handler.get();
        size_t checkedBytes = 0;
        // The check captures `checkedBytes` and `c` by reference. Both are declared before the
        // request and so outlive the handler that holds the lambda.
        handler->CommitTo(target, [&](const engine::DownloadHandlerResumableFile& f) {
            checkedBytes = f.receivedBytes();
            return c.approve;
        });
        auto request = WebRequest::Get(c.url);
        request.SetDownloadHandler(std::move(handler));
        request.Send();
        TimeUntilDone(request);
        EXPECT_EQ(file->commitResult(), c.commitResult) << request.error();
        // When the path is a directory there is no text to read, and `pathAfter` means nothing in
        // that row.
        if (!c.pathIsADirectory) {
            EXPECT_EQ(engine::File::ReadAllText(target), c.pathAfter);
        }
        EXPECT_EQ(engine::File::Exists(part), c.partLeft);
        if (c.partLeft) {
            EXPECT_EQ(engine::File::Length(part), static_cast<int64_t>(c.partBytes)) << "what came is kept";
        }
        // Picks the rows in which the check must have run: committed (0), refused (-1 with
        // `approve` false) and failed at the path (EISDIR). The error page and the broken
        // connection have -1 with `approve` true and are left out.
        if (c.commitResult != -1 || !c.approve) {
            EXPECT_EQ(checkedBytes, body.size()) << "the check saw the whole body";
        }
    }
}

// Another process that can write the cache plants something at a partial
// path: the body never goes through it to another file, and never blocks.
TEST_F(DownloadHandlerTest, APlantedLinkOrFifoAtThePartialPathIsNeverWrittenThrough) {
    // `plant` returns void because the ASSERT macros used in the lambdas return from the function
    // they stand in. `resumeFrom` is 3 in one row, so that a link is also met when a partial file
    // is to be continued; the expected content is still the whole body.
    struct Case {
        const char* name;
        std::function<void(const std::string& part, const std::string& victim)> plant;
        uint64_t resumeFrom;
    } cases[] = {
        {"a symbolic link", [](const std::string& part, const std::string& victim) { ASSERT_EQ(::symlink(victim.c_str(), part.c_str()), 0); }, 0},
        {"a symbolic link, resumed", [](const std::string& part, const std::string& victim) { ASSERT_EQ(::symlink(victim.c_str(), part.c_str()), 0); }, 3},
        {"a hard link", [](const std::string& part, const std::string& victim) { ASSERT_EQ(::link(victim.c_str(), part.c_str()), 0); }, 0},
        {"a FIFO", [](const std::string& part, const std::string&) { ASSERT_EQ(::mkfifo(part.c_str(), 0644), 0); }, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.Sub(std::string("planted/") + c.name);
        engine::Directory::CreateDirectory(folder);
        const std::string victim = folder + "/victim.txt";
        const std::string part = folder + "/f.bin.part";
        engine::File::WriteAllText(victim, "precious");
        c.plant(part, victim);
        auto request = WebRequest::Get("http://cdn.test/ok");
        request.SetDownloadHandler(std::make_unique<engine::DownloadHandlerResumableFile>(part, c.resumeFrom));
        request.Send();
        // Opening a FIFO for writing normally blocks until somebody reads it, so getting past this
        // line is itself part of the FIFO row's check.
        TimeUntilDone(request);
        EXPECT_EQ(engine::File::ReadAllText(victim), "precious");
        struct stat st {};
        // lstat looks at the path itself. With stat a symbolic link left in place would be
        // followed to the victim and pass as a regular file.
        ASSERT_EQ(::lstat(part.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // A hard link to the victim is a regular file too, but its link count would be 2.
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(engine::File::ReadAllText(part), body) << "the body went into a file of its own";
    }
}

TEST_F(DownloadHandlerTest, ChunkHookSeesTheWholeBodyInPieces) {
    // Neither `new` nor `new/dir` exists yet; the handler has to make both.
    const std::string target = dir.Sub("new/dir/f.bin");
    auto handler = std::make_unique<engine::DownloadHandlerFile>(target);
    std::string seen;
    int chunks = 0;
    // The bytes are copied during the call and the pointer is not kept. `seen` and `chunks` are
    // captured by reference and declared before the request that ends up owning the hook.
    handler->SetChunkHook([&](const uint8_t* p, size_t n) {
        seen.append(reinterpret_cast<const char*>(p), n);
        ++chunks;
    });
    auto request = WebRequest::Get("http://cdn.test/ok");
    request.SetDownloadHandler(std::move(handler));
    request.Send();
    TimeUntilDone(request);
    EXPECT_EQ(request.result(), WebRequestResult::Success);
    EXPECT_EQ(seen, body);
    EXPECT_GT(chunks, 1);
    EXPECT_EQ(request.downloadedBytes(), body.size());
    EXPECT_EQ(engine::File::ReadAllText(target), body) << "missing directories are made";
    EXPECT_TRUE(request.data().empty()) << "a file handler keeps nothing in memory";
}

TEST_F(DownloadHandlerTest, FailedWriteIsADataProcessingErrorWithTheOsCode) {
    // A regular file takes the place of a parent directory, so `plain/sub` cannot be made and the
    // system answers ENOTDIR.
    engine::File::WriteAllText(dir.Sub("plain"), "a file, not a directory");
    auto request = WebRequest::Get("http://cdn.test/ok");
    request.SetDownloadHandler(std::make_unique<engine::DownloadHandlerFile>(dir.Sub("plain/sub/f.bin")));
    request.Send();
    TimeUntilDone(request);
    EXPECT_EQ(request.result(), WebRequestResult::DataProcessingError);
    EXPECT_EQ(request.responseCode(), 200) << "the answer came; storing it failed";
    EXPECT_EQ(request.downloadHandler()->ioErrorCode(), ENOTDIR);
    EXPECT_FALSE(request.error().empty());
}

// No handler is set here, so `text()` shows what a request keeps by default. Unlike the file
// handlers it keeps the body of a 404, but the 20,000 bytes of the broken answer are dropped and
// the text is empty.
TEST_F(DownloadHandlerTest, BufferKeepsAnswersAndDropsBrokenBodies) {
    struct Case {
        const char* url;
        WebRequestResult result;
        std::string kept;
    } cases[] = {
        {"http://cdn.test/ok", WebRequestResult::Success, body},
        {"http://cdn.test/missing", WebRequestResult::ProtocolError, "error page"},
        {"http://cdn.test/dropped", WebRequestResult::ConnectionError, ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = WebRequest::Get(c.url);
        request.Send();
        TimeUntilDone(request);
        EXPECT_EQ(request.result(), c.result);
        EXPECT_EQ(request.text(), c.kept);
    }
}

} // namespace
