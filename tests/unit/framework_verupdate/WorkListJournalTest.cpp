/*
 * Exercises a journal of completed names kept as a text file next to a work list. Names go in
 * through Append, come back through Read, and Replay marks the matching list entries completed.
 * Each test that touches the disk works in its own temporary directory.
 */
#include "framework/verupdate/WorkListJournal.h"

#include "engine/core/File.h"
#include "framework/verupdate/DownloadListTxt.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using vela::WorkListJournal;

TEST(WorkListJournal, LiesBesideItsList) {
    EXPECT_EQ(WorkListJournal::PathFor("/c/MyRes/DownloadList.txt"), "/c/MyRes/DownloadList.journal");
    EXPECT_EQ(WorkListJournal::PathFor("/c/list"), "/c/list.journal");
}

TEST(WorkListJournal, AppendsNamesThatAReplayMarksCompletedOverTheList) {
    vela::test::TempDir dir;
    const std::string listPath = dir.Sub("DownloadList.txt");
    // Entry b is never journaled, so the last check on it rests on the 2 in its own final field.
    // Entries a (0) and c (1) depend on the replay.
    engine::File::WriteAllText(listPath, "a;1;1;0\nb;2;2;2\nc;3;3;1");
    {
        WorkListJournal journal(WorkListJournal::PathFor(listPath));
        EXPECT_EQ(journal.Append(std::vector<std::string>{"c", "gone-from-the-list"}), 0); // one write for both
    }
    WorkListJournal again(WorkListJournal::PathFor(listPath)); // a later run appends to what is there
    EXPECT_EQ(again.Append("a"), 0);
    EXPECT_EQ(WorkListJournal::Read(again.path()), (std::vector<std::string>{"c", "gone-from-the-list", "a"}));

    vela::DownloadListTxt list;
    list.ReadFromPath(listPath);
    WorkListJournal::Replay(list, listPath);
    for (const char* name : {"a", "b", "c"}) EXPECT_TRUE(list.GetDict()->At(name)->completed()) << name;
    EXPECT_EQ(list.GetDict()->Count(), 3u) << "names not in the list are ignored";
}

TEST(WorkListJournal, ReadingSkipsTornAndForeignLines) {
    vela::test::TempDir dir;
    const std::string path = dir.Sub("CopyList.journal");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"no journal", "", {}},
        {"a last line torn by a kill", "a\nb\nhalf-writ", {"a", "b"}},
        {"names that are not plain file names", "../up\n/abs\n.hidden\nx;1;2;3\nok\n\n", {"ok"}},
        {"a name too long for a file system", std::string(300, 'n') + "\nshort\n", {"short"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the previous file has to go first. With empty text nothing
        // is written back, which makes the first case read a file that does not exist.
        engine::File::Delete(path);
        if (!c.text.empty()) engine::File::WriteAllText(path, c.text);
        EXPECT_EQ(WorkListJournal::Read(path), c.names);
    }
}

TEST(WorkListJournal, RefusesToRecordANameThatWouldNotReadBack) {
    vela::test::TempDir dir;
    WorkListJournal journal(dir.Sub("x.journal"));
    EXPECT_EQ(journal.Append("a/b"), EINVAL);
    EXPECT_EQ(journal.Append("line\nbreak"), EINVAL);
    // "fine" is acceptable alone, but the batch is refused as a whole, so the read below finds
    // nothing.
    EXPECT_EQ(journal.Append(std::vector<std::string>{"fine", "a/b"}), EINVAL) << "all or nothing";
    EXPECT_TRUE(WorkListJournal::Read(journal.path()).empty());
    // The parent directory is absent and Append does not create it; the failure comes back as an
    // errno value, not an exception.
    WorkListJournal blocked(dir.Sub("missing-dir/x.journal"));
    EXPECT_EQ(blocked.Append("a"), ENOENT);
}

} // namespace
