/*
 * Builds matching file contents, manifest entries, manifest text and signatures for update tests.
 * MakeTestRes derives the entry from the content, so size and both checksums agree with it. The
 * resulting files go into ResListOf or ManifestTextOf, and the signature functions then sign the
 * finished text byte for byte.
 */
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

std::string Pattern(size_t size, uint32_t seed) {
    std::string s(size, '\0');
    // Seed 0 starts from 2463534242 itself; the multiplier spreads neighbouring seeds far apart,
    // so their byte streams differ early.
    uint32_t x = 2463534242u ^ (seed * 2654435761u);
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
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

} // namespace vela::test
