#include "tests/support/TestResources.h"

#include "framework/assets/CodeSignature.h"
#include "framework/assets/IntegrityUtility.h"

#include "engine/core/File.h"

namespace vela::test {

TestRes MakeTestRes(const std::string& filePath, const std::string& content) {
    engine::Bytes bytes(content.begin(), content.end());
    TestRes res;
    res.content = content;
    res.entry = std::make_shared<VersionedRes>(filePath, static_cast<int32_t>(bytes.size()), IntegrityUtility::CalcMD5(bytes),
                                               IntegrityUtility::CalcCrc32(bytes));
    return res;
}

std::string WithCrc32(std::string bytes, uint32_t crc32) {
    // The reflected CRC-32 register runs back from the wanted end through the
    // four bytes (each step's table entry is known by its top byte), then
    // forward from the prefix's register, choosing each byte to hit that entry.
    uint32_t table[256];
    uint8_t byTopByte[256];
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
        byTopByte[c >> 24] = static_cast<uint8_t>(i);
    }
    const size_t at = bytes.size() - 4;
    uint32_t reg = ~0u;
    for (size_t i = 0; i < at; ++i) reg = table[(reg ^ static_cast<uint8_t>(bytes[i])) & 0xff] ^ (reg >> 8);
    uint8_t index[4];
    uint32_t back = ~crc32;
    for (int k = 3; k >= 0; --k) {
        index[k] = byTopByte[back >> 24];
        back = (back ^ table[index[k]]) << 8;
    }
    for (int k = 0; k < 4; ++k) {
        const uint8_t b = static_cast<uint8_t>((reg ^ index[k]) & 0xff);
        bytes[at + static_cast<size_t>(k)] = static_cast<char>(b);
        reg = table[(reg ^ b) & 0xff] ^ (reg >> 8);
    }
    return bytes;
}

std::shared_ptr<VersionedResManifestTxt::ResList> ResListOf(const std::vector<TestRes>& files) {
    auto list = std::make_shared<VersionedResManifestTxt::ResList>();
    for (const auto& f : files)
        list->push_back(std::make_shared<VersionedRes>(f.entry->filePath(), f.entry->size(), f.entry->md5(), f.entry->crc32()));
    return list;
}

std::string ManifestTextOf(const std::string& resVersion, const std::vector<TestRes>& files) {
    std::string text = "main;abc123;Android;1700000000;gp;1.0.0;" + resVersion + ";1700000001";
    for (const auto& f : files) {
        // The break goes before each entry, so the text ends without one.
        text += '\n';
        text += f.entry->CombineLine();
    }
    return text;
}

namespace {

std::string SignText(const Bytes& privateKey, const std::string& text) {
    Bytes signature = CodeSignature::Sign(privateKey, Bytes(text.begin(), text.end()));
    return std::string(signature.begin(), signature.end());
}

} // namespace

std::string DevSignatureOf(const std::string& manifestText) {
    // Read once per process. The cut to 64 hex digits (32 bytes) keeps a line end in the file away
    // from FromHex.
    static const Bytes key = CodeSignature::FromHex(
        engine::File::ReadAllText(std::string(VELA_SOURCE_DIR) + "/config/dev-keys/hot-code-signing.key").substr(0, 64));
    return SignText(key, manifestText);
}

std::string UntrustedSignatureOf(const std::string& manifestText) {
    return SignText(CodeSignature::GenerateKeyPair().privateKey, manifestText);
}

PatchIndexItem IndexItemFor(const TestRes& target, const std::vector<uint8_t>& frame, bool patch,
                            const std::string& baseMd5, bool plain) {
    PatchIndexItem item;
    item.kind = patch ? PatchIndexItem::Kind::Patch : PatchIndexItem::Kind::Compressed;
    item.filePath = target.entry->filePath();
    item.targetMd5 = target.entry->md5();
    item.plain = plain;
    item.baseMd5 = baseMd5;
    item.fileName = patch ? PatchIndex::PatchName(baseMd5, item.targetMd5) : PatchIndex::CompressedName(item.targetMd5);
    item.size = static_cast<int64_t>(frame.size());
    item.crc32 = IntegrityUtility::CalcCrc32(frame);
    return item;
}

} // namespace vela::test
