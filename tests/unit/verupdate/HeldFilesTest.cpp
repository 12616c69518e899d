// Where the player holds a file of a given MD5: installed files (those read
// from the package count as the package's) before built-in ones, each once.
#include "framework/verupdate/HeldFiles.h"
#include "tests/support/TestResources.h"

#include <gtest/gtest.h>

namespace {

using vela::HeldFiles;
using vela::test::MakeTestRes;
using vela::test::ResListOf;

std::vector<std::string> Found(const HeldFiles& held, const std::string& md5) {
    std::vector<std::string> found;
    for (const auto& source : held.Find(md5))
        found.push_back((source.place == HeldFiles::Place::HotUpdate ? "hot " : "built-in ") + source.entry->filePath());
    return found;
}

TEST(HeldFilesTest, FindsEveryPlaceThatHoldsTheContentInstalledFilesFirst) {
    auto a = MakeTestRes("RawFiles/a.txt", "same bytes");
    auto aElsewhere = MakeTestRes("RawFiles/moved/a.bytes", "same bytes"); // another versioned name
    auto aTwice = MakeTestRes("RawFiles/again/a.txt", "same bytes");       // the same versioned name as a
    auto b = MakeTestRes("RawFiles/b.txt", "other bytes");
    auto installed = ResListOf({aElsewhere, b, aTwice, a});
    (*installed)[1]->isBuiltIn(true); // b is read from the package
    auto builtIn = ResListOf({b, a});
    HeldFiles held(installed.get(), builtIn.get());

    EXPECT_EQ(Found(held, a.entry->md5()),
              (std::vector<std::string>{"hot RawFiles/moved/a.bytes", "hot RawFiles/again/a.txt", "built-in RawFiles/a.txt"}));
    EXPECT_EQ(Found(held, b.entry->md5()), (std::vector<std::string>{"built-in RawFiles/b.txt"})) << "once, from the package";
    std::string upper = a.entry->md5();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(Found(held, upper).size(), 3u) << "MD5 text in any case";
    EXPECT_TRUE(held.Find(MakeTestRes("x", "not held").entry->md5()).empty());

    EXPECT_TRUE(HeldFiles(nullptr, nullptr).empty());
    EXPECT_EQ(Found(HeldFiles(nullptr, builtIn.get()), a.entry->md5()), (std::vector<std::string>{"built-in RawFiles/a.txt"}));
}

} // namespace
