// The file hashes against known digests, across the read buffer's size, and
// the files they refuse to hash.
#include "engine/core/FileHash.h"

#include "engine/core/Crc32.h"
#include "engine/core/File.h"
#include "tests/support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

std::string Pattern(size_t size) {
    std::string text(size, '\0');
    // i * 131 alone would repeat every 256 bytes; adding i / 7 shifts each repeat. Byte 0 is 0 but
    // byte 256 is 36, so a block read twice or left out does not go unnoticed as it could with
    // plain repetition.
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
    return text;
}

// This uses the engine's own CRC on the text in memory, so a mismatch with a file hash points to
// how the file was read.
uint32_t CrcOf(const std::string& text) {
    return engine::Crc32(0, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(FileHash, MatchesKnownDigests) {
    struct Case {
        const char* name;
        std::string text;
        uint32_t crc32;
        const char* md5;
    };
    const std::vector<Case> cases = {
        {"empty", "", 0, "d41d8cd98f00b204e9800998ecf8427e"},
        {"pangram", "The quick brown fox jumps over the lazy dog", 0x414fa339, "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vela::test::TempDir dir;
        engine::File::WriteAllText(dir.Sub("f"), c.text);
        // The limit is far above both texts, so it plays no part here.
        const auto found = engine::HashFile(dir.Sub("f"), 1 << 20);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->size, static_cast<int64_t>(c.text.size()));
        EXPECT_EQ(found->crc32, c.crc32);
        EXPECT_EQ(found->md5, c.md5);
    }
}

TEST(FileHash, ReadsFilesLargerThanItsBufferWhole) {
    // The sizes lie on both sides of 4096 and at and beyond 1 MiB, and each is also passed as the
    // limit, so a file exactly as long as allowed must be read to its end.
    for (size_t size : {size_t(4095), size_t(4097), size_t(1 << 20), size_t((1 << 20) + 3), size_t(3 << 20)}) {
        SCOPED_TRACE(size);
        vela::test::TempDir dir;
        const std::string text = Pattern(size);
        engine::File::WriteAllText(dir.Sub("f"), text);
        const auto found = engine::HashFile(dir.Sub("f"), static_cast<int64_t>(size));
        ASSERT_TRUE(found);
        EXPECT_EQ(found->size, static_cast<int64_t>(size));
        EXPECT_EQ(found->crc32, CrcOf(text));
        // No MD5 reference is computed for these texts, so only the length of the hex form is
        // checked; the known digests are compared above.
        EXPECT_EQ(found->md5.size(), 32u);
    }
}

TEST(FileHash, RefusesWhatIsNoPlainFileWithinItsLimit) {
    vela::test::TempDir dir;
    engine::File::WriteAllText(dir.Sub("f"), "12345");
    // The link leads to a file that would be accepted, so its refusal can only come from being a
    // link.
    ASSERT_EQ(::symlink(dir.Sub("f").c_str(), dir.Sub("link").c_str()), 0);
    engine::Directory::CreateDirectory(dir.Sub("d"));
    struct Case {
        const char* name;
        std::string path;
        int64_t maxBytes;
    };
    const std::vector<Case> cases = {
        {"longer than the limit", "f", 4},
        {"a symbolic link (never followed)", "link", 100},
        {"a directory", "d", 100},
        {"missing", "absent", 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal is an empty result; an exception would fail the test.
        EXPECT_FALSE(engine::HashFile(dir.Sub(c.path), c.maxBytes));
    }
    EXPECT_TRUE(engine::HashFile(dir.Sub("f"), 5)) << "exactly the limit is fine";
}

TEST(FileHash, HashesAnOpenDescriptorAndLeavesItAsItWas) {
    vela::test::TempDir dir;
    engine::File::WriteAllText(dir.Sub("f"), "The quick brown fox jumps over the lazy dog");
    const int fd = ::open(dir.Sub("f").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Starting at offset 4 proves that the hash covers the whole file and not just what lies after
    // the descriptor's position.
    ASSERT_EQ(::lseek(fd, 4, SEEK_SET), 4);
    const auto found = engine::HashDescriptor(fd, 100);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->md5, "9e107d9d372bb6826bd81d3542a419d6");
    // Seeking by 0 from the current position only reports it, and it would return -1 had the
    // descriptor been closed.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 4) << "the offset is left as it was, the descriptor open";
    ::close(fd);
}

// The length must be available in full: a file of 1048586 bytes has a CRC for each length up to
// that, and none for 1048587, where a CRC of the shorter content would be misleading.
TEST(FileHash, Crc32OfTheStartOfAFile) {
    vela::test::TempDir dir;
    const std::string text = Pattern((1 << 20) + 10);
    engine::File::WriteAllText(dir.Sub("part"), text);
    struct Case {
        uint64_t length;
        bool found;
    };
    for (const Case& c : {Case{0, true}, Case{10, true}, Case{(1 << 20) + 5, true}, Case{text.size(), true},
                          Case{text.size() + 1, false}}) {
        SCOPED_TRACE(c.length);
        const auto crc = engine::Crc32OfFileStart(dir.Sub("part"), c.length);
        ASSERT_EQ(crc.has_value(), c.found);
        if (crc) {
            // For length 0 this compares with the CRC of an empty text, which is 0 and still
            // counts as a value.
            EXPECT_EQ(*crc, CrcOf(text.substr(0, c.length)));
        }
    }
    // Even a length of 0, which needs no bytes, requires the file to exist.
    EXPECT_FALSE(engine::Crc32OfFileStart(dir.Sub("absent"), 0));
}

} // namespace
