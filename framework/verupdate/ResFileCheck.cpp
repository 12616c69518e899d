/*
 * Decides whether files of an update may be installed, answering with a reason in words, or with
 * none when nothing is wrong. The content check compares size, CRC-32 and MD5 with the manifest
 * entry, and takes hashes from a file on disk or from bytes still in memory. The other checks look
 * at meaning: a hot module's signature, a bundle's archive, and whether the bundles a version
 * refers to are among its entries. Where decryption, signature or reference checks throw an engine
 * exception, it is turned into a reason, so a check that could not be made counts as a refusal.
 */
#include "framework/verupdate/ResFileCheck.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "framework/assets/Asset2ABTxt.h"
#include "engine/core/Crc32.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/FileHash.h"
#include "engine/core/LogText.h"
#include "framework/assets/CodeSignature.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/HotModuleSignature.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/AsciiCase.h"
#include "framework/core/BuildSettings.h"
#include "framework/core/Config.h"

#include <memory>
#include <unordered_set>

namespace vela {


bool ResFileCheck::Matches(const std::string& path, const VersionedRes& entry) { return !ContentProblem(path, entry); }

std::optional<std::string> ResFileCheck::ContentProblem(const std::string& path, const VersionedRes& entry) {
    // The entry's size is the limit for the read, so a file that is too long gives no hashes and
    // is reported by the first test of the overload below.
    return ContentProblem(engine::HashFile(path, entry.size()), entry);
}

std::optional<std::string> ResFileCheck::ContentProblem(const std::optional<IntegrityUtility::FileHashes>& hashes,
                                                        const VersionedRes& entry) {
    if (!hashes) return "it is missing, cannot be read or is longer than its " + std::to_string(entry.size()) + " bytes";
    if (hashes->size != entry.size())
        return "it has " + std::to_string(hashes->size) + " bytes, not " + std::to_string(entry.size());
    // The stored CRC is unsigned 32-bit and the entry's is 64-bit, so it is widened before
    // comparing: 4294967295 stays that value and does not turn into -1. An entry value of 0 skips
    // this test and leaves the decision to the MD5.
    if (entry.crc32() > 0 && static_cast<int64_t>(hashes->crc32) != entry.crc32())
        return "its CRC-32 is " + std::to_string(hashes->crc32) + ", not " + std::to_string(entry.crc32());
    // The manifest's MD5 text is the build's (lower-case hex); its case is not what is checked.
    if (!AsciiEqualsIgnoreCase(hashes->md5, entry.md5()))
        return "its MD5 is " + hashes->md5 + ", not the " + engine::QuoteForLog(entry.md5()) + " of its name";
    return std::nullopt;
}

std::optional<std::string> ResFileCheck::HotModuleProblem(
    const VersionedRes& module, const std::string& dir,
    const std::unordered_map<std::string, std::shared_ptr<VersionedRes>>& newByPath) {
    // The signature entry is found by the path derived from the module's manifest path, among the
    // new entries, so a signature file left from an earlier version does not count.
    auto signatureEntry = newByPath.find(HotModuleSignaturePath(module.filePath()));
    if (signatureEntry == newByPath.end()) return "its signature file is not part of the update";
    try {
        Bytes publicKey = CodeSignature::FromHex(BuildSettings::Instance().hotCodeSigningPublicKey());
        // Both files lie in `dir` under their versioned names and are stored encrypted. The
        // signature is verified over the decrypted module, so both are decrypted first.
        auto plain = [&](const VersionedRes& entry) {
            return EncryptUtility::AesDecrypt(
                engine::File::ReadAllBytes(engine::Path::Combine(dir, entry.versionedFileName())), Config::aesKey(),
                Config::aesIV());
        };
        if (!CodeSignature::Verify(publicKey, plain(module), plain(*signatureEntry->second)))
            return "its signature does not match the module";
    } catch (const engine::Exception& e) {
        return std::string("it cannot be checked (") + e.what() + ")";
    }
    return std::nullopt;
}

std::optional<std::string> ResFileCheck::BundleProblem(const std::string& path) {
    if (auto problem = engine::AssetBundle::ArchiveProblem(path)) return "its archive is refused: " + *problem;
    return std::nullopt;
}

// Collects the bundle names the entries provide, then tests against that set the names used by the
// bundle manifest and by the asset-to-bundle table. The first missing name ends the check. A
// version without either of these two entries has nothing to test and passes that part.
std::optional<std::string> ResFileCheck::MissingBundleProblem(
    const std::vector<std::shared_ptr<VersionedRes>>& entries,
    const std::function<std::vector<uint8_t>(const VersionedRes&)>& readFile) {
    // Paths and names are lower-cased on both sides, so a difference in case alone is not reported
    // as a missing bundle.
    const std::string bundleDir = AsciiToLower(std::string(Config::kAssetBundlesDirName) + "/");
    std::unordered_set<std::string> bundles; // lower-case names of the bundles the entries hold
    std::shared_ptr<VersionedRes> manifestEntry, tableEntry;
    const std::string manifestPath = bundleDir + AsciiToLower(Config::kABManifestABName);
    const std::string tablePath = AsciiToLower(std::string(Config::kRawFilesDirName) + "/" + Config::kAsset2ABTxtRelPath);
    for (const auto& entry : entries) {
        if (!entry) continue;
        const std::string path = AsciiToLower(entry->filePath());
        // rfind with position 0 is a prefix test. The name is kept without the directory, as the
        // manifest and the table give it: "<bundle dir>/UI/Main" is stored as "ui/main".
        if (path.rfind(bundleDir, 0) == 0) bundles.insert(path.substr(bundleDir.size()));
        if (path == manifestPath) manifestEntry = entry;
        if (path == tablePath) tableEntry = entry;
    }
    auto lacks = [&](const std::string& bundle) { return bundles.count(AsciiToLower(bundle)) == 0; };
    try {
        if (manifestEntry) {
            // Loaded only to be read, and unloaded at once: the engine holds a
            // bundle once at a time. (One that is loaded already, or cannot be
            // opened, is left to the archive check and the load.)
            const auto archive = engine::AssetBundle::LoadFromMemory(readFile(*manifestEntry));
            auto manifest = archive ? archive->LoadAsset<engine::AssetBundleManifest>(Config::kABManifestAssetName) : nullptr;
            // Unloaded before the loop, which can return early and would leave the bundle loaded.
            // Passing false keeps the manifest object usable for the reads that follow.
            if (archive) archive->Unload(false);
            if (manifest)
            for (const std::string& bundle : manifest->GetAllAssetBundles()) {
                if (lacks(bundle)) return "its bundle manifest names the bundle \"" + engine::QuoteForLog(bundle) + "\", which it has no entry for";
                // Dependencies are tested for each bundle so that the message can name the bundle
                // that needs the missing one.
                for (const std::string& dependency : manifest->GetAllDependencies(bundle))
                    if (lacks(dependency))
                        return "the bundle \"" + engine::QuoteForLog(bundle) + "\" needs \"" + engine::QuoteForLog(dependency) +
                               "\", which it has no entry for";
            }
        }
        if (tableEntry) {
            Asset2ABTxt table;
            // The table is a raw file stored encrypted, so it is decrypted here, while the bundle
            // manifest above is loaded from its stored bytes as they are.
            table.ReadFromBytes(EncryptUtility::AesDecrypt(readFile(*tableEntry), Config::aesKey(), Config::aesIV()));
            for (const auto& [loadPath, item] : *table.GetDict())
                if (lacks(item->abName()))
                    return "its asset-to-bundle table puts \"" + engine::QuoteForLog(loadPath) + "\" in the bundle \"" +
                           engine::QuoteForLog(item->abName()) + "\", which it has no entry for";
        }
    } catch (const engine::Exception& e) {
        return std::string("its bundle references cannot be checked (") + e.what() + ")";
    }
    return std::nullopt;
}

} // namespace vela
