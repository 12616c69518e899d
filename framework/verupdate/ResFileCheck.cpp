#include "framework/verupdate/ResFileCheck.h"

#include "engine/assets/AssetBundle.h"
#include "engine/core/Crc32.h"
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/assets/CodeSignature.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/HotModuleSignature.h"
#include "framework/core/BuildSettings.h"
#include "framework/core/Config.h"

#include <cstdio>
#include <memory>

namespace vela {

bool ResFileCheck::Matches(const std::string& path, const VersionedRes& entry) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rbe"), std::fclose);
    if (!file) return false;
    uint32_t crc = 0;
    int64_t total = 0;
    std::vector<unsigned char> buffer(1 << 16);
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        total += static_cast<int64_t>(n);
        if (total > entry.size()) return false;
        crc = engine::Crc32(crc, buffer.data(), n);
    }
    if (std::ferror(file.get()) || total != entry.size()) return false;
    return entry.crc32() <= 0 || static_cast<int64_t>(crc) == entry.crc32();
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
