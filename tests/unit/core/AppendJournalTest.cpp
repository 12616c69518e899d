// The append-only journal: records survive a reopen, a torn last line is no
// record, and what cannot be read or is too large says so by its code.
#include "engine/core/AppendJournal.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "tests/support/TempDir.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>

namespace {

using engine::AppendJournal;
using Lines = std::vector<std::string>;

// One path is opened three times: by the first journal, by the second, and by the Append that
// follows Close. Opening must never truncate, or the earlier letters would be missing from the
// final list.
TEST(AppendJournal, AppendsToWhatAnEarlierJournalLeft) {
    vela::test::TempDir dir;
    const std::string path = dir.Sub("list.journal");
    {
        // The scope ends the first journal before the second one opens the same file.
        AppendJournal journal(path);
        journal.Append("a\nb\n");
    }
    AppendJournal again(path);
    again.Append("c\n");
    again.Close();
    again.Append("d\n"); // opened again
    EXPECT_EQ(AppendJournal::ReadLines(path, 1024), (Lines{"a", "b", "c", "d"}));
}

// Only a newline completes a record, so "a\nb\npart" yields a and b, and the unfinished "part" is
// dropped without an error.
TEST(AppendJournal, ReadsWholeLinesOnly) {
    struct Case {
        const char* name;
        std::string text;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {"empty", "", {}},
        {"torn last line", "a\nb\npart", {"a", "b"}},
        {"torn only line", "part", {}},
        {"empty records are lines", "a\n\nb\n", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vela::test::TempDir dir;
        engine::File::WriteAllText(dir.Sub("j"), c.text);
        EXPECT_EQ(AppendJournal::ReadLines(dir.Sub("j"), 1024), c.lines);
    }
}

TEST(AppendJournal, FailuresCarryTheirCode) {
    vela::test::TempDir dir;
    // 100 letters and the newline make 101 bytes, one more than the cap of 100 used below.
    engine::File::WriteAllText(dir.Sub("big"), std::string(100, 'x') + "\n");
    engine::File::WriteAllText(dir.Sub("plain"), "p");
    struct Case {
        const char* name;
        // Construction and Append share one action, so a case holds whichever of the two reports
        // the failure.
        std::function<void()> action;
        int code;
    };
    const std::vector<Case> cases = {
        {"no journal", [&] { AppendJournal::ReadLines(dir.Sub("absent"), 1024); }, ENOENT},
        {"larger than the cap", [&] { AppendJournal::ReadLines(dir.Sub("big"), 100); }, EFBIG},
        {"append under a file that is no directory", [&] { AppendJournal(dir.Sub("plain/j")).Append("a\n"); }, ENOTDIR},
        {"append into a missing directory", [&] { AppendJournal(dir.Sub("none/j")).Append("a\n"); }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.action();
            // ADD_FAILURE does not return, unlike FAIL, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const engine::IOError& e) {
            EXPECT_EQ(e.code(), c.code);
        }
    }
}

} // namespace
