/*
 * Publishes a built version folder into a channel folder of a server directory and points the
 * channel's offer at it. PublishVersion first settles the manifest bytes, changing version or
 * channel in memory if asked, then derives name, checksum and signature from them and plans the
 * file copies. Wrong versions, missing signatures and clashes with version files or the manifest
 * are refused before the first write. Writing then runs in a fixed order: files, patches with
 * their index, manifest signature, manifest, offer, answer. Whatever is named by an item is thus
 * in place before it, and a failure before the offer leaves the former offer standing.
 */
#include "tools/respack/VersionPublisher.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/verupdate/VersionText.h"
#include "framework/verupdate/VersionedResManifestSignature.h"
#include "tools/respack/PackError.h"
#include "tools/respack/PackPaths.h"
#include "tools/respack/VersionFolder.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace respack {

namespace {

// The name becomes one folder directly under the server root. Without slashes and without a
// leading dot it cannot lead elsewhere ("..", "a/b"), and without a leading underscore it cannot
// collide with "_offers" and "_answers" beside it. The empty test must come first, as front()
// needs a character.
bool IsChannelName(const std::string& name) {
    if (name.empty() || name.front() == '.' || name.front() == '_') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

// A copy decided on but not yet made: `plan` in PublishVersion fills the list and the writing part
// works it off.
struct Copy {
    std::string from;
    std::string to;
};

// The manifest's text with field `index` (0-based) of its summary (the first
// line that is neither blank nor a comment) set to `value`; every other byte
// stays as built.
std::string WithSummaryField(const std::string& text, int index, const std::string& value) {
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // The carriage return is in the set so that an empty line ending in CR LF still counts as
        // blank.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line[first] != '#') {
            // Positions refer to the whole text, not to `line`, so the result can be cut from
            // `text` directly. For "a;b;c" with index 1 and value "X", the loop moves field from 0
            // to 2, fieldEnd becomes 3, and the result is "a;X;c".
            size_t field = at;
            for (int i = 0; i < index; ++i) {
                field = text.find(';', field);
                // A semicolon at or past the line's end belongs to a later line, so the summary
                // itself is too short.
                if (field == std::string::npos || field >= end) throw PackError("the manifest's summary line has too few fields");
                ++field;
            }
            size_t fieldEnd = text.find(';', field);
            // The last field has no semicolon after it on its own line; it ends with the line.
            if (fieldEnd == std::string::npos || fieldEnd > end) fieldEnd = end;
            return text.substr(0, field) + value + text.substr(fieldEnd);
        }
        at = end + 1;
    }
    throw PackError("the manifest has no summary line");
}

// The version the channel's offer names now; none without an offer or a readable version in it.
std::optional<std::string> OfferedVersion(const std::string& offerPath) {
    if (!engine::File::Exists(offerPath)) return std::nullopt;
    // With exceptions switched off, broken JSON gives a discarded value, which is no object and so
    // leads to "none" like the other mismatches.
    auto offer = nlohmann::json::parse(engine::File::ReadAllText(offerPath), nullptr, false);
    if (!offer.is_object() || !offer.contains("hot") || !offer["hot"].is_object() || !offer["hot"].contains("hot_version") ||
        !offer["hot"]["hot_version"].is_string())
        return std::nullopt;
    std::string offered = offer["hot"]["hot_version"].get<std::string>();
    // Callers can therefore pass the result to VersionText::Compare without testing it again.
    if (!vela::VersionText::IsValid(offered)) return std::nullopt;
    return offered;
}

// The patches, copies and signed index of the version, before its manifest.
void PublishPatches(const VersionFolder& folder, PublishedVersion& out, const std::string& channelDir, const PatchOptions& options,
                    const vela::Bytes& signingKey) {
    // Derived from the manifest's name, which comes from its content, so another manifest gets
    // another index.
    out.patchIndexName = vela::PatchIndex::IndexName(out.md5Ver);
    const std::string indexTo = channelDir + "/" + out.patchIndexName;
    const std::string signatureTo = channelDir + "/" + vela::VersionedResManifestSignatureName(out.patchIndexName);
    // Both files must be there for the index to count as finished. If a run stopped after the
    // signature, the index is made again, and patches already on the server are found and counted
    // as kept. When it is finished, the patch counters in `out` stay untouched.
    if (engine::File::Exists(indexTo) && engine::File::Exists(signatureTo)) {
        out.patchIndexKept = true;
        return;
    }
    // Takes the version and manifest name as published, not as built. When 1.0.3 is republished as
    // 1.0.5, the published 1.0.3 and 1.0.4 can therefore both serve as bases.
    MadePatches made = MakePatches(folder, out.hotVersion, out.md5Ver, channelDir, options);
    // Signature and file are made from this one buffer, so they cannot disagree.
    const engine::Bytes index = made.index.ToFile();
    // The signature first: an index is never there without it.
    engine::File::WriteAllBytes(signatureTo, vela::CodeSignature::Sign(signingKey, index));
    engine::File::WriteAllBytes(indexTo, index);
    out.patchBases = made.bases;
    out.patches = made.patches;
    out.compressed = made.compressed;
    out.patchBytes = made.patchBytes;
    out.compressedBytes = made.compressedBytes;
    out.patchFilesWritten = made.written;
    out.patchFilesKept = made.kept;
    // Appended rather than assigned, because the channel warning may already be in the list.
    out.warnings.insert(out.warnings.end(), made.warnings.begin(), made.warnings.end());
}

} // namespace

std::string VersionCheckAnswer(const nlohmann::ordered_json& offer) {
    // Keys in the order the development service writes them, so both answer byte for byte alike.
    const nlohmann::json force = offer.contains("force") ? nlohmann::json(offer["force"]) : nlohmann::json(false);
    // A part the offer lacks is answered as false. Turning the ordered offer into plain json sorts
    // its keys, so "hot" comes out as hot_version, md5_pro, md5_ver whatever their order in the
    // offer file.
    const nlohmann::json hot = offer.contains("hot") ? nlohmann::json(offer["hot"]) : nlohmann::json(false);
    const nlohmann::json answer = {{"code", 1000}, {"data", {{"force", force}, {"hot", hot}}}};
    return answer.dump();
}

// Returns what was published and how many files were copied or already there. Publishing the same
// version again is allowed: files with equal bytes are kept, and the offer is written anew.
PublishedVersion PublishVersion(const std::string& versionDir, const std::string& serverRoot,
                                const std::optional<std::string>& channel, const std::optional<std::string>& asVersion,
                                const std::optional<vela::Bytes>& signingKey, bool allowLower,
                                const std::optional<PatchOptions>& patches) {
    VersionFolder folder = VersionFolder::Open(versionDir);
    PublishedVersion out;
    out.channel = channel.value_or(folder.manifest->GetSummary()->channel());
    out.hotVersion = folder.manifest->GetSummary()->resVersion();
    if (!IsChannelName(out.channel))
        throw PackError("the channel must be a plain name not starting with '_' or '.': \"" + out.channel + "\"");
    if (out.channel != AsciiLower(out.channel))
        out.warnings.push_back("the channel \"" + out.channel + "\" has capital letters: players ask the version check for \"" +
                               AsciiLower(out.channel) + "\" but fetch the files from " + out.channel +
                               "/ only when their AppConfig writes the channel exactly so (respack install checks it)");
    const std::string channelDir = serverRoot + "/" + out.channel;
    out.offerPath = serverRoot + "/_offers/" + AsciiLower(out.channel) + ".json";
    out.answerPath = serverRoot + "/_answers/" + out.channel + ".json";

    // Edits below change this buffer, while the version folder stays as built. MD5, CRC and a new
    // signature are taken from it after the last edit.
    engine::Bytes manifestBytes = engine::File::ReadAllBytes(folder.manifestPath);
    const std::optional<std::string> offered = OfferedVersion(out.offerPath);
    if (asVersion) {
        if (!vela::VersionText::IsValid(*asVersion))
            throw PackError("--as-version needs a version text such as 1.0.3, not \"" + *asVersion + "\"");
        // The new version must exceed both the one it republishes and the one on offer. With 1.0.2
        // as built and 1.0.4 offered, 1.0.3 passes this test but fails the next; 1.0.5 passes
        // both.
        if (vela::VersionText::Compare(*asVersion, out.hotVersion) <= 0)
            throw PackError("--as-version " + *asVersion + " is not higher than the version " + out.hotVersion + " it republishes");
        if (offered && vela::VersionText::Compare(*asVersion, *offered) <= 0)
            throw PackError("--as-version " + *asVersion + " is not higher than the offered version " + *offered +
                            ": players who have it would not take it");
        const std::string text(manifestBytes.begin(), manifestBytes.end());
        // Index 6, counted from 0, is the summary's version field; index 4 further down is its
        // channel.
        const std::string renamed = WithSummaryField(text, 6, *asVersion);
        manifestBytes.assign(renamed.begin(), renamed.end());
        out.hotVersion = *asVersion;
    } else if (offered && vela::VersionText::IsValid(out.hotVersion) && vela::VersionText::Compare(out.hotVersion, *offered) < 0 &&
               !allowLower) {
        // Players past the lower version keep theirs; new players would get the older one.
        throw PackError("the version " + out.hotVersion + " is lower than the offered version " + *offered +
                        ": to roll back, republish it under a higher one (--as-version), or give --allow-lower to offer it as it is");
    }
    // Players refuse a manifest made for another channel: published for one,
    // the manifest names that channel (and is signed again).
    const bool otherChannel = AsciiLower(out.channel) != AsciiLower(folder.manifest->GetSummary()->channel());
    if (otherChannel) {
        const std::string text(manifestBytes.begin(), manifestBytes.end());
        const std::string rechanneled = WithSummaryField(text, 4, out.channel);
        manifestBytes.assign(rechanneled.begin(), rechanneled.end());
    }
    // Has to follow both edits, since the manifest's name is the MD5 of its final bytes. A renamed
    // or rechanneled manifest thus gets a file of its own beside the earlier one.
    out.md5Ver = vela::IntegrityUtility::CalcMD5(manifestBytes) + ".txt";
    out.md5Pro = vela::IntegrityUtility::CalcCrc32(manifestBytes);

    // Decide every copy first, so that a clash stops the publish before it starts.
    std::vector<Copy> copies;
    auto plan = [&](const std::string& from, const std::string& name) {
        std::string to = channelDir + "/" + name;
        if (engine::File::Exists(to)) {
            // Equal bytes under the same name mean the file is already published, by an earlier
            // version or an earlier run.
            if (engine::File::ReadAllBytes(to) != engine::File::ReadAllBytes(from))
                throw PackError("name clash on the server: " + to + " exists with other bytes than " + from);
            ++out.kept;
            return;
        }
        copies.push_back({from, to});
    };
    for (const auto& entry : *folder.manifest->GetResList()) plan(folder.FilePath(*entry), entry->versionedFileName());
    // Players refuse a manifest without its signature, so an unsigned version is never offered.
    engine::Bytes signature;
    // The signature from the build covers the bytes as built, so it holds only while neither edit
    // was made.
    if (asVersion || otherChannel) {
        if (!signingKey)
            throw PackError(std::string(asVersion ? "--as-version" : "publishing for another channel than the version's") +
                            " rewrites the manifest, which must be signed again: give --signing-key");
        signature = vela::CodeSignature::Sign(*signingKey, manifestBytes);
    } else {
        const std::string signaturePath = vela::VersionedResManifestSignatureName(folder.manifestPath);
        if (!engine::File::Exists(signaturePath))
            throw PackError("the version in " + versionDir + " has no manifest signature (" + signaturePath +
                            "): build it with --signing-key");
        signature = engine::File::ReadAllBytes(signaturePath);
    }
    const std::string signatureTo = channelDir + "/" + vela::VersionedResManifestSignatureName(out.md5Ver);
    const std::string manifestTo = channelDir + "/" + out.md5Ver;
    const bool manifestThere = engine::File::Exists(manifestTo);
    // Tested here, ahead of the first write; it is also what allows *signingKey to be read in the
    // PublishPatches call below.
    if (patches && !signingKey) throw PackError("patches are listed in an index signed like the manifest: give --signing-key");
    // A built-in folder that is not a version is refused before anything is copied.
    if (patches && patches->builtInDir) VersionFolder::Open(*patches->builtInDir);
    if (manifestThere) {
        if (engine::File::ReadAllBytes(manifestTo) != manifestBytes)
            throw PackError("name clash on the server: " + manifestTo + " exists with other bytes than the manifest of " + versionDir);
        ++out.kept;
    }

    try {
        engine::Directory::CreateDirectory(channelDir);
        for (const auto& c : copies) {
            // Overwriting has to be allowed: two entries with the same content and extension share
            // one versioned name, and if it was not on the server during planning, both are in the
            // list and the second copy meets the first.
            engine::File::Copy(c.from, c.to, true);
            ++out.copied;
        }
        // Must come before the manifest, so that a player who sees the manifest can already find
        // its patch index. A PackError from here leaves the copied files behind, but neither
        // manifest nor offer refers to them yet.
        if (patches) PublishPatches(folder, out, channelDir, *patches, *signingKey);
        // The signature, then the manifest: a server never offers a manifest whose files are not all there.
        engine::File::WriteAllBytes(signatureTo, signature);
        if (!manifestThere) {
            engine::File::WriteAllBytes(manifestTo, manifestBytes);
            ++out.copied;
        }
        // The version-check request names the channel in lower case (offerPath above).
        nlohmann::ordered_json offer = nlohmann::ordered_json::object();
        if (engine::File::Exists(out.offerPath)) {
            // The existing offer is read again and changed in place, so that its other keys, such
            // as "force", survive; just "hot" is replaced as a whole.
            offer = nlohmann::ordered_json::parse(engine::File::ReadAllText(out.offerPath), nullptr, false);
            if (offer.is_discarded() || !offer.is_object())
                throw PackError("the offer file " + out.offerPath + " is not a JSON object");
        }
        // The CRC goes in as text, not as a JSON number.
        offer["hot"] = {{"hot_version", out.hotVersion}, {"md5_ver", out.md5Ver}, {"md5_pro", std::to_string(out.md5Pro)}};
        engine::Directory::CreateDirectory(serverRoot + "/_offers");
        // This is the step that makes the version the channel's offered one, so everything it
        // names has been written above.
        engine::File::WriteAllText(out.offerPath, offer.dump(2) + "\n");
        // The same answer for a static server, written whole and renamed into place.
        engine::Directory::CreateDirectory(serverRoot + "/_answers");
        engine::File::WriteAllText(out.answerPath, VersionCheckAnswer(offer));
    } catch (const engine::IOError& e) {
        throw PackError(std::string("cannot publish: ") + e.what());
    }
    return out;
}

} // namespace respack
