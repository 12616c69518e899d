#include "framework/verupdate/ResFileCheck.h"

#include "engine/assets/AssetBundle.h"
#include "engine/core/Crc32.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/LogText.h"
#include "framework/assets/CodeSignature.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/HotModuleSignature.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/core/AsciiCase.h"
#include "framework/core/BuildSettings.h"
#include "framework/core/Config.h"

#include <memory>

namespace vela {


bool ResFileCheck::Matches(const std::string& path, const VersionedRes& entry) { return !ContentProblem(path, entry); }

std::optional<std::string> ResFileCheck::ContentProblem(const std::string& path, const VersionedRes& entry) {
    return ContentProblem(IntegrityUtility::HashFile(path, entry.size()), entry);
}

std::optional<std::string> ResFileCheck::ContentProblem(const std::optional<IntegrityUtility::FileHashes>& hashes,
                                                        const VersionedRes& entry) {
    if (!hashes) return "it is missing, cannot be read or is longer than its " + std::to_string(entry.size()) + " bytes";
    if (hashes->size != entry.size())
        return "it has " + std::to_string(hashes->size) + " bytes, not " + std::to_string(entry.size());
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
    auto signatureEntry = newByPath.find(HotModuleSignaturePath(module.filePath()));
    if (signatureEntry == newByPath.end()) return "its signature file is not part of the update";
    try {
        Bytes publicKey = CodeSignature::FromHex(BuildSettings::Instance().hotCodeSigningPublicKey());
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

} // namespace vela
