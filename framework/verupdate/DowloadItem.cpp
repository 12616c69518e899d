/*
 * Converts an item to one text line and back; parsing and combining must agree on the order name,
 * size, crc32, state.
 */
#include "framework/verupdate/DowloadItem.h"

#include "framework/core/TxtFields.h"

namespace vela {

DowloadItem::DowloadItem(std::string versionedFileName, int32_t size, int64_t crc32)
    : m_versionedFileName(std::move(versionedFileName)), m_size(size), m_crc32(crc32) {}

void DowloadItem::OnParseLine(const std::string& trimedLine) {
    TxtFields fields(trimedLine, 4);
    // The three numbers go into locals first, so if reading one throws, the item keeps its old
    // values.
    int32_t size = fields.Int32(1, "size");
    // Needs 64 bits: an unsigned CRC-32 above 2147483647 does not fit an int32_t.
    int64_t crc32 = fields.Int64(2, "crc32");
    int32_t state = fields.Int32(3, "state");
    m_versionedFileName = fields.Text(0);
    m_size = size;
    m_crc32 = crc32;
    m_state = static_cast<DownloadState>(state);
}

std::string DowloadItem::OnCombineLine() const {
    std::string& sb = sm_StringBuilder;
    sb.clear();
    sb.append(m_versionedFileName).append(kSlitSign);
    sb.append(std::to_string(m_size)).append(kSlitSign);
    sb.append(std::to_string(m_crc32)).append(kSlitSign);
    sb.append(std::to_string(static_cast<int32_t>(m_state)));
    return TakeBuilderText();
}

} // namespace vela
