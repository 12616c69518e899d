// A zip whose index is absurd for its file is refused when it is opened,
// before any entry is inflated.
#include "engine/assets/ZipArchive.h"
#include "engine/core/Errors.h"

#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using engine::detail::ZipReader;
using engine::detail::ZipWriter;
using ::testing::HasSubstr;

// Writes `value` as 4 little-endian bytes at `at`.
void Put32(engine::Bytes& bytes, size_t at, uint32_t value) {
    // The lowest byte goes first: 0x04034b50 becomes 50 4b 03 04. The caller must leave room for
    // four bytes from `at`.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Every offset of a 4-byte signature in `bytes`.
std::vector<size_t> Find(const engine::Bytes& bytes, uint32_t signature) {
    std::vector<size_t> at;
    // Written as a sum because size() - 4 would wrap round for a buffer shorter than four bytes.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        uint32_t v = 0;
        // Copied out because a signature may start at any offset, where a direct 32-bit read could
        // be misaligned.
        std::memcpy(&v, bytes.data() + i, 4);
        if (v == signature) at.push_back(i);
    }
    return at;
}

// One entry whose recorded uncompressed size (local header and central record alike) is `claimed`.
engine::Bytes ZipClaiming(uint32_t claimed, ZipWriter::Compression compression) {
    ZipWriter writer;
    writer.Add("asset", engine::Bytes(4000, 'a'), compression);
    engine::Bytes zip = writer.Finish();
    // The uncompressed size sits 22 bytes into a local header and 24 bytes into a central record.
    // Both are patched to the same value, so a refusal can't be due to the two disagreeing.
    for (size_t at : Find(zip, 0x04034b50)) Put32(zip, at + 22, claimed);
    for (size_t at : Find(zip, 0x02014b50)) Put32(zip, at + 24, claimed);
    return zip;
}

TEST(ZipIndexBounds, SizesAbsurdForTheFileAreRefusedOnOpen) {
    // Deflate expands at most about 1032 to 1, so 4000 equal bytes, packed very small, can't yield
    // 4000 * 2000 = 8,000,000. A stored entry has no expansion at all, so 4001 is already one byte
    // too many.
    struct Case {
        const char* name;
        uint32_t claimed;
        ZipWriter::Compression compression;
        bool refused;
    } cases[] = {
        {"as written", 4000, ZipWriter::Compression::Deflate, false},
        {"2 GB from a few deflated bytes", 0x7fffffff, ZipWriter::Compression::Deflate, true},
        {"more than deflate can give", 4000u * 2000, ZipWriter::Compression::Deflate, true},
        {"a stored entry larger than its bytes", 4001, ZipWriter::Compression::Store, true},
        {"over the entry bound", static_cast<uint32_t>(ZipReader::kMaxEntryBytes + 1), ZipWriter::Compression::Store, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Bytes zip = ZipClaiming(c.claimed, c.compression);
        vela::test::TempDir dir;
        engine::File::WriteAllBytes(dir.Sub("b.zip"), zip);
        if (!c.refused) {
            // The unchanged claim must still open and read in full, or a reader that refused
            // everything would pass.
            EXPECT_EQ(ZipReader::OpenMemory(zip)->Read(0).size(), 4000u);
            EXPECT_EQ(ZipReader::OpenFile(dir.Sub("b.zip"))->Read(0).size(), 4000u);
            continue;
        }
        // Caught by hand because the message is checked too: it has to name the entry and the size
        // it claims.
        try {
            ZipReader::OpenMemory(zip);
            ADD_FAILURE() << "opened";
        } catch (const engine::InvalidDataException& e) {
            EXPECT_THAT(e.what(), HasSubstr("is refused: entry 0 claims " + std::to_string(c.claimed) + " bytes"));
        }
        EXPECT_THROW(ZipReader::OpenFile(dir.Sub("b.zip")), engine::InvalidDataException);
    }
}

} // namespace
