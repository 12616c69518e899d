#pragma once
// One resource file of a version manifest: its path relative to the resource
// root, size, MD5 text and CRC-32. The file is stored locally and on the
// server under its versioned file name, the MD5 text followed by the path's
// extension, so a changed file always gets a new name.
//
//   filePath;size;md5;crc32
//
// The versioned file name must be a plain file name (not empty, not "." or
// "..", no "/" or "\", no NUL or other control character, none of the
// updater's own file names "VersionedResManifest.txt", "DownloadList.txt",
// "CopyList.txt" in any case): a manifest that names anything else cannot make
// the updater write or delete outside its files. Reading such an entry
// throws engine::FormatException.
#include "framework/verupdate/VersionedResManifestItem.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vela {

class VersionedRes : public VersionedResManifestItem {
public:
    VersionedRes() = default;
    // Throws engine::ArgumentException when the versioned file name is not a plain file name.
    VersionedRes(std::string filePath, int32_t size, std::string md5, int64_t crc32);

    const std::string& filePath() const { return m_filePath; }
    int32_t size() const { return m_size; }
    const std::string& md5() const { return m_md5; }
    // 0 to 4294967295; 0 or less means "do not check".
    int64_t crc32() const { return m_crc32; }
    const std::string& versionedFileName() const;

    // Whether the same versioned file also ships in the app package.
    bool isBuiltIn() const { return m_isBuiltIn; }
    void isBuiltIn(bool value) { m_isBuiltIn = value; }

    // md5 + the extension of filePath's last component ("" when it has no "."
    // or ends with ".").
    static std::string MakeVersionedFileName(const std::string& filePath, const std::string& md5);
    static bool IsPlainFileName(const std::string& name);

protected:
    void OnParseLine(const std::string& trimedLine) override;
    std::string OnCombineLine() const override;

private:
    std::string m_filePath;
    int32_t m_size = 0;
    std::string m_md5;
    int64_t m_crc32 = 0;
    bool m_isBuiltIn = false;
    mutable std::optional<std::string> m_versionedFileName; // worked out on first request
};

} // namespace vela
