/*
 * Indexes manifest entries by MD5 and turns a match into a path, bytes or a log text. The
 * constructor fills the index once and Find only reads it; the static functions need just the
 * Source that Find gave. FilePath decides the way of reading, and ReadBytes falls back to the
 * package reader when it gives no path.
 */
#include "framework/verupdate/HeldFiles.h"

#include "engine/assets/AppPackage.h"
#include "engine/core/Application.h"
#include "framework/core/AsciiCase.h"
#include "framework/core/Config.h"
#include "framework/platform/AndroidUtil.h"

#include <unordered_set>

namespace vela {

namespace {

bool OnAndroid() { return engine::Application::platform() == engine::RuntimePlatform::Android; }

// The package-relative path of a built-in file: "MyRes/<versioned file name>".
std::string PackagePath(const std::string& versionedFileName) {
    return engine::Path::Combine(Config::kResRootDirName, versionedFileName);
}

} // namespace

HeldFiles::HeldFiles(const ResList* installed, const ResList* builtIn) {
    // One source per place and versioned file name, installed files first.
    std::unordered_set<std::string> seen[2];
    // insert reports false for a name already seen at this place, so the first entry wins: a
    // built-in file named by both manifests keeps the entry from installed.
    auto add = [&](const std::shared_ptr<VersionedRes>& entry, Place place) {
        if (!entry || !seen[static_cast<int>(place)].insert(entry->versionedFileName()).second) return;
        // Find lowers its argument the same way, so the case of a manifest's MD5 does not matter.
        m_ByMd5[AsciiToLower(entry->md5())].push_back({place, entry});
    };
    if (installed)
        for (const auto& entry : *installed)
            if (entry && !entry->isBuiltIn()) add(entry, Place::HotUpdate);
    if (installed)
        for (const auto& entry : *installed)
            if (entry && entry->isBuiltIn()) add(entry, Place::BuiltIn);
    if (builtIn)
        for (const auto& entry : *builtIn) add(entry, Place::BuiltIn);
}

std::vector<HeldFiles::Source> HeldFiles::Find(const std::string& md5) const {
    auto it = m_ByMd5.find(AsciiToLower(md5));
    return it == m_ByMd5.end() ? std::vector<Source>{} : it->second;
}

std::optional<std::string> HeldFiles::FilePath(const Source& source) {
    const std::string& name = source.entry->versionedFileName();
    if (source.place == Place::HotUpdate) return engine::Path::Combine(Config::hotUpdateResDir(), name);
    // No path does not mean that the file is missing, only that it has to be read through the
    // package.
    if (OnAndroid() || engine::AppPackage::IsZip()) return std::nullopt;
    return engine::Path::Combine(Config::builtInResDir(), name);
}

engine::Bytes HeldFiles::ReadBytes(const Source& source) {
    if (auto path = FilePath(source)) return engine::File::ReadAllBytes(*path);
    const std::string packaged = PackagePath(source.entry->versionedFileName());
    return OnAndroid() ? AndroidUtil::GetBytes(packaged) : engine::AppPackage::Read(packaged);
}

std::string HeldFiles::Describe(const Source& source) {
    if (source.place == Place::HotUpdate) return engine::Path::Combine(Config::hotUpdateResDir(), source.entry->versionedFileName());
    return "the app package's " + PackagePath(source.entry->versionedFileName());
}

} // namespace vela
