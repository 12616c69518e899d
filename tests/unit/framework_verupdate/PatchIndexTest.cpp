/*
 * Checks the patch index as a text format, as a compressed published file and as a builder that
 * refuses bad items. Items made by the two helpers go through Add, then ToText or ToFile, and come
 * back through Parse or FromFile, which need the name of the manifest the index belongs to. Faults
 * in read data surface as InvalidDataException with a message that tells the cause, while faults
 * in items handed to Add surface as ArgumentException. The reading tests compare message
 * fragments, so changing the wording in the parser means changing the tables here too.
 */
#include "framework/verupdate/PatchIndex.h"

#include "engine/core/Errors.h"
#include "framework/assets/ZstdDelta.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;
using vela::PatchIndex;
using vela::PatchIndexItem;

const std::string kManifest = "3c9d0a6be4f1b8e2d7c5a4f3e2b1c0d9.txt";
// The three MD5s sort as kA, kC, kB, which matters wherever patches are expected in order of their
// base.
const std::string kA = "0a5c0a5c0a5c0a5c0a5c0a5c0a5c0ae1";
const std::string kB = "77d177d177d177d177d177d177d17703";
const std::string kC = "19be19be19be19be19be19be19be194c";

// Makes a patch item that Add accepts: the name is computed from the same base and target that the
// item carries. The kind is left at its default, which is a patch.
PatchIndexItem Patch(const std::string& path, const std::string& target, const std::string& base, bool plain = false) {
    PatchIndexItem item;
    item.filePath = path;
    item.targetMd5 = target;
    item.plain = plain;
    item.baseMd5 = base;
    item.fileName = PatchIndex::PatchName(base, target);
    item.size = 912;
    // The largest 32-bit value, 2^32 - 1. It would turn negative in a signed 32-bit field, so
    // reading it back shows that the whole CRC range survives.
    item.crc32 = 4294967295;
    return item;
}

// A compressed copy needs no base, so baseMd5 stays empty; in the index text that field is written
// as a single dash.
PatchIndexItem Copy(const std::string& path, const std::string& target, bool plain = false) {
    PatchIndexItem item;
    item.kind = PatchIndexItem::Kind::Compressed;
    item.filePath = path;
    item.targetMd5 = target;
    item.plain = plain;
    item.fileName = PatchIndex::CompressedName(target);
    item.size = 1;
    return item;
}

TEST(PatchIndex, ReadsBackWhatItWrites) {
    PatchIndex index(kManifest);
    // The copy is added before the patches of the same file, yet it is expected last when read
    // back, so the order comes from the index and not from the calls to Add.
    index.Add(Copy("RawFiles/txts/items.txt", kA, true));
    index.Add(Patch("RawFiles/txts/items.txt", kA, kC, true));
    index.Add(Patch("RawFiles/txts/items.txt", kA, kB, true));
    index.Add(Patch("AssetBundles/ui/common.vbundle", kB, kA));
    const std::string text = index.ToText();
    EXPECT_EQ(text.substr(0, text.find('\n')), "vela-patch-index;1;" + kManifest);
    PatchIndex read = PatchIndex::Parse(text, kManifest);
    // Comparing the text written again covers each field and the order of the lines at once,
    // without an equality operator on the items.
    EXPECT_EQ(read.ToText(), text);
    auto items = read.ItemsFor("RawFiles/txts/items.txt");
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].baseMd5, kC); // patches by base, then the copy
    EXPECT_EQ(items[1].baseMd5, kB);
    EXPECT_EQ(items[2].kind, PatchIndexItem::Kind::Compressed);
    EXPECT_TRUE(items[2].plain);
    EXPECT_EQ(items[2].fileName, kA + ".zst");
    EXPECT_EQ(read.ItemsFor("AssetBundles/ui/common.vbundle")[0].fileName, kA + "-" + kB + ".zpatch");
    EXPECT_EQ(read.ItemsFor("AssetBundles/ui/common.vbundle")[0].crc32, 4294967295);
    // A header with no lines after it is a valid index that offers nothing, unlike an empty text,
    // which is refused.
    EXPECT_TRUE(PatchIndex::Parse("vela-patch-index;1;" + kManifest + "\n", kManifest).Items().empty());
}

TEST(PatchIndex, RefusesAWholeIndexForAnyFaultyLine) {
    const std::string header = "vela-patch-index;1;" + kManifest + "\n";
    // A valid line with its eight fields: kind, path, target MD5, form, base MD5, file name, size
    // and CRC-32. The faulty lines below mostly vary one field of this shape, so that the expected
    // message can be tied to that field.
    const std::string good = "patch;a.txt;" + kA + ";stored;" + kB + ";" + kB + "-" + kA + ".zpatch;10;20\n";
    std::string ninePatches;
    for (int i = 0; i < 9; ++i) {
        std::string base(32, "0123456789"[i]);
        ninePatches += "patch;a.txt;" + kA + ";stored;" + base + ";" + base + "-" + kA + ".zpatch;10;20\n";
    }
    // The numeric cases sit just outside their ranges: 2147483648 is 2^31, one more than a signed
    // 32-bit size holds, and 4294967296 is 2^32, one more than a CRC-32 can be. The oversized text
    // consists of blank lines after the header, which would fail as "not 8 fields" if lines were
    // read before the total size is checked.
    struct Case {
        const char* name;
        std::string text;
        const char* why;
    } cases[] = {
        {"empty", "", "empty"},
        {"another format", "vela-patch-index;2;" + kManifest + "\n", "line 1: a format"},
        {"another manifest", "vela-patch-index;1;00000000000000000000000000000000.txt\n" + good, "line 1: published with another manifest"},
        {"not an index", "main;abc;Android;1;dev;1.0.0;1.0.1;1\n", "line 1: not a patch index"},
        {"a blank line", header + "\n" + good, "line 2: not 8 fields"},
        {"an unknown kind", header + "bsdiff" + good.substr(5), "line 2: neither"},
        {"an unknown form", header + "patch;a.txt;" + kA + ";gzip;" + kB + ";" + kB + "-" + kA + ".zpatch;10;20\n", "the form"},
        {"a name that is not the patch's", header + "patch;a.txt;" + kA + ";stored;" + kB + ";../../x.zpatch;10;20\n", "the file name"},
        {"a name of another patch", header + "patch;a.txt;" + kA + ";stored;" + kB + ";" + kC + "-" + kA + ".zpatch;10;20\n", "the file name"},
        {"an upper-case MD5", header + "zstd;a.txt;" + std::string(32, 'A') + ";stored;-;" + std::string(32, 'A') + ".zst;10;20\n", "target MD5"},
        {"a copy with a base", header + "zstd;a.txt;" + kA + ";stored;" + kB + ";" + kA + ".zst;10;20\n", "no base"},
        {"a patch from itself", header + "patch;a.txt;" + kA + ";stored;" + kA + ";" + kA + "-" + kA + ".zpatch;10;20\n", "to itself"},
        {"size zero", header + "zstd;a.txt;" + kA + ";stored;-;" + kA + ".zst;0;20\n", "the size"},
        {"size past 2 GiB", header + "zstd;a.txt;" + kA + ";stored;-;" + kA + ".zst;2147483648;20\n", "the size"},
        {"a negative CRC", header + "zstd;a.txt;" + kA + ";stored;-;" + kA + ".zst;1;-1\n", "the CRC-32"},
        {"a CRC past 32 bits", header + "zstd;a.txt;" + kA + ";stored;-;" + kA + ".zst;1;4294967296\n", "the CRC-32"},
        {"a space in the path", header + "patch;a b.txt;" + kA + ";stored;" + kB + ";" + kB + "-" + kA + ".zpatch;10;20\n", "file path"},
        {"the same patch twice", header + good + good, "line 3: a second patch"},
        {"two forms for one file", header + good + "zstd;a.txt;" + kA + ";plain;-;" + kA + ".zst;1;2\n", "disagree"},
        {"nine patches for one file", header + ninePatches, "line 10: more than 8 patches"},
        {"a line too long", header + "patch;" + std::string(1100, 'a') + "\n", "longer than 1024"},
        {"an index too large", header + std::string(PatchIndex::kMaxBytes, '\n'), "larger than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // Parse has to throw here; a normal return reaches ADD_FAILURE, which records the
            // failure and lets the remaining cases run. An exception of another type is not caught
            // and fails the test.
            PatchIndex::Parse(c.text, kManifest);
            ADD_FAILURE() << "read";
        } catch (const engine::InvalidDataException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.why));
        }
    }
}

TEST(PatchIndex, ThePublishedFileIsTheTextCompressedAndReadWithinItsBound) {
    PatchIndex index(kManifest);
    index.Add(Patch("a.txt", kA, kB));
    const std::vector<uint8_t> file = index.ToFile();
    EXPECT_EQ(PatchIndex::FromFile(file, kManifest).ToText(), index.ToText());
    const std::string text = index.ToText();
    // The second case is a small file that expands to one byte more than kMaxBytes, so the bound
    // has to hold for the decompressed text and not for the size of the file. The third drops the
    // last three bytes of a good frame.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* why;
    } cases[] = {
        {"the text uncompressed", std::vector<uint8_t>(text.begin(), text.end()), "not a zstd frame"},
        {"more text than an index may hold",
         vela::ZstdDelta::Compress(std::vector<uint8_t>(PatchIndex::kMaxBytes + 1, '\n')), "more than the 16777216 expected"},
        {"cut short", std::vector<uint8_t>(file.begin(), file.end() - 3), "patch index: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PatchIndex::FromFile(c.file, kManifest);
            ADD_FAILURE() << "read";
        } catch (const engine::InvalidDataException& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.why));
        }
    }
}

// Add applies the reader's rules at the time of writing, so a bad index fails where it is built
// and not on the player's side.
TEST(PatchIndex, RefusesToWriteWhatItWouldNotRead) {
    PatchIndex index(kManifest);
    PatchIndexItem renamed = Patch("a.txt", kA, kB);
    renamed.fileName = "elsewhere.zpatch";
    EXPECT_THROW(index.Add(renamed), engine::ArgumentException);
    // Accepted after the refusal of the renamed item with the same base and target, so a failed
    // Add leaves no trace that would make this one a duplicate.
    index.Add(Patch("a.txt", kA, kB));
    EXPECT_THROW(index.Add(Patch("a.txt", kA, kB)), engine::ArgumentException);
    EXPECT_THROW(index.Add(Patch("a.txt", kC, kB)), engine::ArgumentException); // another MD5 for the same file
    // One good item out of four calls: the three that threw stored nothing.
    EXPECT_EQ(index.Items().size(), 1u);
    // The manifest name is checked as well, in the constructor, and one with a directory part is
    // refused.
    EXPECT_THROW(PatchIndex("../manifest.txt"), engine::ArgumentException);
}

} // namespace
