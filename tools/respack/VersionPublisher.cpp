#include "tools/respack/VersionPublisher.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/verupdate/VersionedResManifestSignature.h"
#include "tools/respack/PackError.h"
#include "tools/respack/PackPaths.h"
#include "tools/respack/VersionFolder.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace respack {

namespace {

bool IsChannelName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.front() == '_') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

struct Copy {
    std::string from;
    std::string to;
};

} // namespace

PublishedVersion PublishVersion(const std::string& versionDir, const std::string& serverRoot,
                                const std::optional<std::string>& channel) {
    VersionFolder folder = VersionFolder::Open(versionDir);
    PublishedVersion out;
    out.channel = channel.value_or(folder.manifest->GetSummary()->channel());
    out.hotVersion = folder.manifest->GetSummary()->resVersion();
    if (!IsChannelName(out.channel))
        throw PackError("the channel must be a plain name not starting with '_' or '.': \"" + out.channel + "\"");
    const std::string channelDir = serverRoot + "/" + out.channel;

    engine::Bytes manifestBytes = engine::File::ReadAllBytes(folder.manifestPath);
    out.md5Ver = vela::IntegrityUtility::CalcMD5(manifestBytes) + ".txt";
    out.md5Pro = vela::IntegrityUtility::CalcCrc32(manifestBytes);

    // Decide every copy first, so that a clash stops the publish before it starts.
    std::vector<Copy> copies;
    auto plan = [&](const std::string& from, const std::string& name) {
        std::string to = channelDir + "/" + name;
        if (engine::File::Exists(to)) {
            if (engine::File::ReadAllBytes(to) != engine::File::ReadAllBytes(from))
                throw PackError("name clash on the server: " + to + " exists with other bytes than " + from);
            ++out.kept;
            return;
        }
        copies.push_back({from, to});
    };
    for (const auto& entry : *folder.manifest->GetResList()) plan(folder.FilePath(*entry), entry->versionedFileName());
    // Players refuse a manifest without its signature, so an unsigned version is never offered.
    const std::string signaturePath = vela::VersionedResManifestSignatureName(folder.manifestPath);
    if (!engine::File::Exists(signaturePath))
        throw PackError("the version in " + versionDir + " has no manifest signature (" + signaturePath +
                        "): build it with --signing-key");
    plan(signaturePath, vela::VersionedResManifestSignatureName(out.md5Ver));
    plan(folder.manifestPath, out.md5Ver);

    try {
        engine::Directory::CreateDirectory(channelDir);
        for (const auto& c : copies) {
            engine::File::Copy(c.from, c.to, true);
            ++out.copied;
        }
        // The manifest went last: a server never offers a manifest whose files are not all there.
        // The version-check request names the channel in lower case.
        out.offerPath = serverRoot + "/_offers/" + AsciiLower(out.channel) + ".json";
        nlohmann::ordered_json offer = nlohmann::ordered_json::object();
        if (engine::File::Exists(out.offerPath)) {
            offer = nlohmann::ordered_json::parse(engine::File::ReadAllText(out.offerPath), nullptr, false);
            if (offer.is_discarded() || !offer.is_object())
                throw PackError("the offer file " + out.offerPath + " is not a JSON object");
        }
        offer["hot"] = {{"hot_version", out.hotVersion}, {"md5_ver", out.md5Ver}, {"md5_pro", std::to_string(out.md5Pro)}};
        engine::Directory::CreateDirectory(serverRoot + "/_offers");
        engine::File::WriteAllText(out.offerPath, offer.dump(2) + "\n");
    } catch (const engine::IOError& e) {
        throw PackError(std::string("cannot publish: ") + e.what());
    }
    return out;
}

} // namespace respack
