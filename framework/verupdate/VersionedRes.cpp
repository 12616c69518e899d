/*
 * Holds one resource entry and converts it from and to its manifest line. The constructor and
 * OnParseLine both derive the versioned file name and refuse one that is not plain, so an entry
 * with a bad name cannot come from either. The built-in mark is not part of the line and is lost
 * when an entry is written and read back.
 */
#include "framework/verupdate/VersionedRes.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "engine/core/LogText.h"
#include "framework/core/AsciiCase.h"
#include "framework/core/Config.h"
#include "framework/core/TxtFields.h"

#include <fmt/format.h>

namespace vela {

VersionedRes::VersionedRes(std::string filePath, int32_t size, std::string md5, int64_t crc32)
    : m_filePath(std::move(filePath)), m_size(size), m_md5(std::move(md5)), m_crc32(crc32) {
    std::string name = MakeVersionedFileName(m_filePath, m_md5);
    if (!IsPlainFileName(name)) {
        throw engine::ArgumentException(fmt::format("versioned file name \"{}\" is not a plain file name", engine::QuoteForLog(name)));
    }
}

std::string VersionedRes::MakeVersionedFileName(const std::string& filePath, const std::string& md5) {
    return md5 + engine::Path::GetExtension(filePath);
}

bool VersionedRes::IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative
        // and be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false; // also NUL
    }
    // The updater's own files share its directories.
    const std::string lower = AsciiToLower(name);
    // Compared in lower case because on a file system that ignores case "copylist.txt" would
    // overwrite "CopyList.txt".
    for (const char* reserved : {Config::kVersionedResManifestTxtName, Config::kDownloadListTxtName, Config::kCopyListTxtName})
        if (lower == AsciiToLower(reserved)) return false;
    return true;
}

const std::string& VersionedRes::versionedFileName() const {
    // Filled here for entries made by a constructor; OnParseLine stores the name itself.
    if (!m_versionedFileName) m_versionedFileName = MakeVersionedFileName(m_filePath, m_md5);
    return *m_versionedFileName;
}

void VersionedRes::OnParseLine(const std::string& trimedLine) {
    TxtFields fields(trimedLine, 4);
    std::string filePath = fields.Text(0);
    int32_t size = fields.Int32(1, "size");
    std::string md5 = fields.Text(2);
    int64_t crc32 = fields.Int64(3, "crc32");
    // Everything that can throw runs on locals first, so a bad line leaves the entry as it was.
    std::string name = MakeVersionedFileName(filePath, md5);
    if (!IsPlainFileName(name)) {
        throw engine::FormatException(fmt::format("versioned file name \"{}\" is not a plain file name", engine::QuoteForLog(name)));
    }
    m_filePath = std::move(filePath);
    m_size = size;
    m_md5 = std::move(md5);
    m_crc32 = crc32;
    // Replaces any name cached earlier, which would otherwise still belong to the old path and
    // MD5.
    m_versionedFileName = std::move(name);
}

std::string VersionedRes::OnCombineLine() const {
    // The buffer is shared with the summary's OnCombineLine, so it must be cleared before use.
    std::string& sb = sm_StringBuilder;
    sb.clear();
    sb.append(m_filePath).append(kSlitSign);
    sb.append(std::to_string(m_size)).append(kSlitSign);
    sb.append(m_md5).append(kSlitSign);
    sb.append(std::to_string(m_crc32));
    return TakeBuilderText();
}

} // namespace vela
