/*
 * Turns an item into one text line and back; both directions must keep the same field order: name
 * first, size second, state third.
 */
#include "framework/verupdate/CopyItem.h"

#include "framework/core/TxtFields.h"

namespace vela {

CopyItem::CopyItem(std::string versionedFileName, int32_t size)
    : m_versionedFileName(std::move(versionedFileName)), m_size(size) {}

void CopyItem::OnParseLine(const std::string& trimedLine) {
    TxtFields fields(trimedLine, 3);
    // Both numbers are read before any member is written, so a read that throws leaves the item
    // unchanged.
    int32_t size = fields.Int32(1, "size");
    int32_t state = fields.Int32(2, "state");
    m_versionedFileName = fields.Text(0);
    m_size = size;
    m_state = static_cast<CopyState>(state);
}

std::string CopyItem::OnCombineLine() const {
    std::string& sb = sm_StringBuilder;
    sb.clear();
    sb.append(m_versionedFileName).append(kSlitSign);
    sb.append(std::to_string(m_size)).append(kSlitSign);
    sb.append(std::to_string(static_cast<int32_t>(m_state)));
    return TakeBuilderText();
}

} // namespace vela
