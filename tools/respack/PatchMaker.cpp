/*
 * Compares the files of a version about to be published with those of earlier versions, writes
 * binary patches and compressed copies into the channel folder, and collects the index entries
 * describing them. MakePatches gathers the bases, published ones first and the built-in one last,
 * and hands them to a Maker. For each target entry that some base lacks or holds differently, the
 * Maker reads the stored bytes, decrypts them where that can be undone exactly, tries the bases,
 * then tries a compressed copy. A frame must rebuild its target before it is listed. Make moves
 * the collected result out, so a Maker serves one run.
 */
#include "tools/respack/PatchMaker.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/assets/ZstdDelta.h"
#include "framework/core/Config.h"
#include "framework/verupdate/VersionText.h"
#include "framework/verupdate/VersionedResManifestSignature.h"
#include "tools/respack/PackError.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace respack {

namespace {

using Bytes = engine::Bytes;

// Manifests on a server are small; anything larger is not one of ours.
constexpr int64_t kMaxManifestBytes = 64 << 20;

// A version whose files can serve as bases: its manifest and the folder holding its files.
struct Base {
    std::string label;
    std::string dir;
    std::shared_ptr<vela::VersionedResManifestTxt> manifest;
    // The base's entries by manifest path, so that Make can look up the file a target entry
    // replaces.
    std::map<std::string, std::shared_ptr<vela::VersionedRes>> byPath;

    Base(std::string label, std::string dir, std::shared_ptr<vela::VersionedResManifestTxt> manifest)
        : label(std::move(label)), dir(std::move(dir)), manifest(std::move(manifest)) {
        // The parameter of the same name has been moved from by now and is null, so the loop has
        // to go through this->manifest. If a path is listed twice, emplace keeps the first entry.
        for (const auto& e : *this->manifest->GetResList()) byPath.emplace(e->filePath(), e);
    }
};

// Null stands for a manifest that is too large or fails to read, so that PublishedBases can pass
// over such a file instead of ending the publish. The length is looked at first, which keeps an
// oversized file from being loaded.
std::shared_ptr<vela::VersionedResManifestTxt> ReadManifest(const std::string& path) {
    if (engine::File::Length(path) > kMaxManifestBytes) return nullptr;
    auto manifest = std::make_shared<vela::VersionedResManifestTxt>();
    try {
        manifest->ReadFromPath(path);
    } catch (const engine::Exception&) {
        return nullptr;
    }
    return manifest;
}

// The signed manifests on the channel (a "<name>.txt" with its "<name>.txt.sig")
// of versions below `version`, highest first, at most `count`.
std::vector<Base> PublishedBases(const std::string& channelDir, const std::string& version, const std::string& manifestName,
                                 int count) {
    std::vector<Base> found;
    std::set<std::string> versions;
    std::error_code ec;
    // A channel folder that does not exist yet, as on a first publish, gives no bases rather than
    // an exception.
    if (count <= 0 || !fs::is_directory(channelDir, ec)) return found;
    const std::string sigSuffix = std::string(".txt") + vela::kVersionedResManifestSignatureSuffix;
    // The search goes by signature files, so a manifest without one never becomes a base.
    for (const auto& entry : fs::directory_iterator(channelDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= sigSuffix.size() || name.compare(name.size() - sigSuffix.size(), sigSuffix.size(), sigSuffix) != 0) continue;
        // Only the signature suffix is cut off and ".txt" stays: "abc.txt.sig" leads to "abc.txt".
        // The size test above also demands at least one character before ".txt".
        const std::string manifestFile = name.substr(0, name.size() - std::char_traits<char>::length(vela::kVersionedResManifestSignatureSuffix));
        // On a repeated publish the version's own manifest may already be on the channel; it is no
        // base for itself.
        if (manifestFile == manifestName) continue;
        const std::string path = channelDir + "/" + manifestFile;
        if (!engine::File::Exists(path)) continue;
        auto manifest = ReadManifest(path);
        if (!manifest) continue;
        const std::string v = manifest->GetSummary()->resVersion();
        // Validity is tested before Compare sees the text. An equal version is left out as well as
        // a higher one.
        if (!vela::VersionText::IsValid(v) || vela::VersionText::Compare(v, version) >= 0) continue;
        // One manifest per version: a version republished for another channel has the same files.
        if (!versions.insert(v).second) continue;
        found.emplace_back(v, channelDir, manifest);
    }
    // Directory order is unspecified, so the list must be sorted before it is cut. With 1.0.1,
    // 1.0.4, 1.0.2 and 1.0.3 found and a count of 3, the bases are 1.0.4, 1.0.3 and 1.0.2.
    std::sort(found.begin(), found.end(), [](const Base& a, const Base& b) { return vela::VersionText::Compare(a.label, b.label) > 0; });
    if (found.size() > static_cast<size_t>(count)) found.erase(found.begin() + count, found.end());
    return found;
}

// The slash belongs to the prefix: without it, a sibling folder whose name merely begins with the
// raw files folder's name would count as encrypted too.
bool IsEncrypted(const std::string& filePath) {
    const std::string prefix = std::string(vela::Config::kRawFilesDirName) + "/";
    return filePath.compare(0, prefix.size(), prefix) == 0;
}

// Works through one target version and keeps the running result in m_out. It holds the options by
// reference, so they must outlive it; MakePatches uses it as a temporary within a single
// statement.
class Maker {
public:
    Maker(const std::string& manifestName, std::string channelDir, const PatchOptions& options)
        : m_channelDir(std::move(channelDir)), m_options(options), m_out(manifestName) {}

    MadePatches Make(const VersionFolder& target, const std::vector<Base>& bases) {
        // Every base considered is named here, even one that yields no patch in the end.
        for (const auto& b : bases) m_out.bases.push_back(b.label);
        for (const auto& entry : *target.manifest->GetResList()) {
            // A file that every base holds as it is needs nothing: each player who could use a
            // patch has it already (the index is fetched by every update, so it lists no more than that).
            const bool everyBaseHoldsIt = !bases.empty() && std::all_of(bases.begin(), bases.end(), [&](const Base& b) {
                auto found = b.byPath.find(entry->filePath());
                return found != b.byPath.end() && found->second->md5() == entry->md5();
            });
            if (everyBaseHoldsIt) continue;
            const Bytes stored = Read(target.FilePath(*entry));
            const std::optional<Bytes> plain = Plain(*entry, stored);
            // Refers to one of the two buffers above without copying; both live until the end of
            // this round of the loop.
            const Bytes& content = plain ? *plain : stored;
            // Holds the MD5s that need no further patch. It starts with the target's own, since a
            // base with the same bytes needs none. If 1.0.4 and 1.0.3 hold content A and 1.0.2
            // holds B, one patch is made from A and one from B; a second one from A would have the
            // same name.
            std::set<std::string> tried{entry->md5()};
            for (const auto& base : bases) {
                auto found = base.byPath.find(entry->filePath());
                // A path that is new since this base has nothing to patch from, but still gets its
                // try at a compressed copy below.
                if (found == base.byPath.end()) continue;
                const auto& baseEntry = found->second;
                if (!tried.insert(baseEntry->md5()).second) continue;
                // The base is fetched in the target's form, because a patch between decrypted and
                // encrypted bytes would find nothing in common.
                std::optional<Bytes> baseContent = BaseContent(base, *baseEntry, plain.has_value());
                if (!baseContent) continue;
                AddPatch(*entry, stored.size(), plain.has_value(), baseEntry->md5(), *baseContent, content);
            }
            AddCompressed(*entry, stored.size(), plain.has_value(), content);
        }
        return std::move(m_out);
    }

private:
    static Bytes Read(const std::string& path) {
        try {
            return engine::File::ReadAllBytes(path);
        } catch (const engine::IOError& e) {
            throw PackError("cannot read " + path + ": " + e.what());
        }
    }

    // The decrypted content of an encrypted raw file, when encrypting it again
    // gives the stored bytes (what the player will do); none for other files.
    std::optional<Bytes> Plain(const vela::VersionedRes& entry, const Bytes& stored) {
        if (!IsEncrypted(entry.filePath())) return std::nullopt;
        try {
            Bytes plain = vela::EncryptUtility::AesDecrypt(stored, m_options.aesKey, m_options.aesIV);
            if (vela::EncryptUtility::AesEncrypt(plain, m_options.aesKey, m_options.aesIV) == stored) return plain;
        } catch (const engine::Exception&) {
        }
        m_out.warnings.push_back(entry.filePath() + " does not decrypt with the build settings given: patched as stored");
        return std::nullopt;
    }

    // The base's bytes in the form of the target (decrypted or stored); none,
    // with a warning, when the base file is missing, damaged or does not decrypt.
    std::optional<Bytes> BaseContent(const Base& base, const vela::VersionedRes& entry, bool plain) {
        const std::string path = base.dir + "/" + entry.versionedFileName();
        if (!engine::File::Exists(path)) {
            m_out.warnings.push_back("no patch from " + base.label + " for " + entry.filePath() + ": " + path + " is missing");
            return std::nullopt;
        }
        if (engine::File::Length(path) != entry.size()) {
            m_out.warnings.push_back("no patch from " + base.label + " for " + entry.filePath() + ": " + path + " has another size than its manifest says");
            return std::nullopt;
        }
        Bytes bytes = Read(path);
        // Taken before decryption, since the manifest's MD5 is that of the stored bytes.
        if (vela::IntegrityUtility::CalcMD5(bytes) != entry.md5()) {
            m_out.warnings.push_back("no patch from " + base.label + " for " + entry.filePath() + ": " + path + " does not have the MD5 of its name");
            return std::nullopt;
        }
        if (!plain) return bytes;
        try {
            return vela::EncryptUtility::AesDecrypt(std::move(bytes), m_options.aesKey, m_options.aesIV);
        } catch (const engine::Exception&) {
            m_out.warnings.push_back("no patch from " + base.label + " for " + entry.filePath() + ": " + path + " does not decrypt with the build settings given");
            return std::nullopt;
        }
    }

    // Whether `frame` rebuilds the entry's stored bytes from `base` (empty: a compressed copy).
    bool Rebuilds(const vela::VersionedRes& entry, bool plain, const Bytes& base, const Bytes& frame) const {
        try {
            Bytes out = vela::ZstdDelta::ApplyPatch(base, frame, static_cast<size_t>(entry.size()));
            if (plain) out = vela::EncryptUtility::AesEncrypt(out, m_options.aesKey, m_options.aesIV);
            return vela::IntegrityUtility::CalcMD5(out) == entry.md5();
        } catch (const engine::Exception&) {
            return false;
        }
    }

    // The frame on the server under `name` when it is there and rebuilds the entry; nothing when not there.
    std::optional<Bytes> Existing(const std::string& name, const vela::VersionedRes& entry, bool plain, const Bytes& base) {
        const std::string path = m_channelDir + "/" + name;
        if (!engine::File::Exists(path)) return std::nullopt;
        // Frames written here are smaller than the stored file (patches under half of it, copies
        // at most 90 %), so a larger one under this name is refused without being read.
        if (engine::File::Length(path) > entry.size())
            throw PackError("name clash on the server: " + path + " exists and is larger than the file it should rebuild");
        Bytes frame = Read(path);
        // A frame that passes is used whatever its size; the saving limits in AddPatch and
        // AddCompressed apply to new frames only.
        if (!Rebuilds(entry, plain, base, frame))
            throw PackError("name clash on the server: " + path + " exists and does not rebuild " + entry.filePath());
        return frame;
    }

    void Write(const std::string& name, const Bytes& frame) {
        try {
            engine::File::WriteAllBytes(m_channelDir + "/" + name, frame);
        } catch (const engine::IOError& e) {
            throw PackError(std::string("cannot publish: ") + e.what());
        }
        // Counted after the write, so a failed one does not show up in the result.
        ++m_out.written;
    }

    void List(vela::PatchIndexItem::Kind kind, const vela::VersionedRes& entry, bool plain, const std::string& baseMd5,
              const std::string& name, const Bytes& frame) {
        vela::PatchIndexItem item;
        item.kind = kind;
        item.filePath = entry.filePath();
        // The MD5 of the stored file even when `plain` is set: it is checked after the player has
        // encrypted the rebuilt content again.
        item.targetMd5 = entry.md5();
        item.plain = plain;
        item.baseMd5 = baseMd5;
        item.fileName = name;
        item.size = static_cast<int64_t>(frame.size());
        // Size and CRC describe the frame as it lies on the server, not the file it rebuilds.
        item.crc32 = vela::IntegrityUtility::CalcCrc32(frame);
        m_out.index.Add(item);
    }

    void AddPatch(const vela::VersionedRes& entry, size_t storedSize, bool plain, const std::string& baseMd5, const Bytes& base,
                  const Bytes& content) {
        const std::string name = vela::PatchIndex::PatchName(baseMd5, entry.md5());
        // Looking on the server first spares making the patch again when an earlier publish left
        // it there.
        std::optional<Bytes> frame = Existing(name, entry, plain, base);
        if (frame) {
            ++m_out.kept;
        } else {
            Bytes made = vela::ZstdDelta::MakePatch(base, content, m_options.level);
            // For a stored file of 1000 bytes a patch of 499 is kept and one of 500 dropped. An
            // empty target always stops here.
            if (made.size() * 2 >= storedSize) return;
            // Tested before the write, so that a frame that does not work never gets onto the
            // server under a content name.
            if (!Rebuilds(entry, plain, base, made)) throw PackError("a patch made for " + entry.filePath() + " does not rebuild it");
            Write(name, made);
            frame = std::move(made);
        }
        List(vela::PatchIndexItem::Kind::Patch, entry, plain, baseMd5, name, *frame);
        ++m_out.patches;
        m_out.patchBytes += static_cast<int64_t>(frame->size());
    }

    void AddCompressed(const vela::VersionedRes& entry, size_t storedSize, bool plain, const Bytes& content) {
        if (storedSize == 0) return;
        const std::string name = vela::PatchIndex::CompressedName(entry.md5());
        std::optional<Bytes> frame = Existing(name, entry, plain, {});
        if (frame) {
            ++m_out.kept;
        } else {
            // A quick pass first: files that hardly compress (textures, audio, noise) skip the slow level.
            if (vela::ZstdDelta::Compress(content, 1).size() * 50 > storedSize * 49) return;
            Bytes made = vela::ZstdDelta::Compress(content, m_options.level);
            // With 1000 stored bytes, 900 is kept and 901 dropped.
            if (made.size() * 10 > storedSize * 9) return;
            if (!Rebuilds(entry, plain, {}, made)) throw PackError("a compressed copy made for " + entry.filePath() + " does not rebuild it");
            Write(name, made);
            frame = std::move(made);
        }
        List(vela::PatchIndexItem::Kind::Compressed, entry, plain, "", name, *frame);
        ++m_out.compressed;
        m_out.compressedBytes += static_cast<int64_t>(frame->size());
    }

    std::string m_channelDir;
    const PatchOptions& m_options;
    MadePatches m_out;
};

} // namespace

MadePatches MakePatches(const VersionFolder& target, const std::string& version, const std::string& manifestName,
                        const std::string& channelDir, const PatchOptions& options) {
    // Zero is allowed and leaves the built-in version, if given, as the only base.
    if (options.lastVersions < 0) throw PackError("the number of versions to patch from cannot be negative");
    std::vector<Base> bases = PublishedBases(channelDir, version, manifestName, options.lastVersions);
    if (options.builtInDir) {
        VersionFolder builtIn = VersionFolder::Open(*options.builtInDir);
        // Comes on top of lastVersions and is not compared with `version`. Being last, it is used
        // for a content only if no published base had the same. The shared manifest pointer keeps
        // the entries alive after builtIn goes out of scope.
        bases.emplace_back("built-in " + builtIn.manifest->GetSummary()->resVersion(), builtIn.dir, builtIn.manifest);
    }
    try {
        engine::Directory::CreateDirectory(channelDir);
    } catch (const engine::IOError& e) {
        throw PackError(std::string("cannot publish: ") + e.what());
    }
    return Maker(manifestName, channelDir, options).Make(target, bases);
}

} // namespace respack
