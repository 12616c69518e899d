/*
 * Converts one row of the asset-to-bundle table between its text line and three strings, with the
 * same field order both ways.
 */
#include "framework/assets/Asset2ABTxt.h"

#include "framework/core/TxtFields.h"

namespace vela {

Asset2ABItem::Asset2ABItem(std::string loadPath, std::string abName, std::string assetPath)
    : m_loadPath(std::move(loadPath)), m_abName(std::move(abName)), m_assetPath(std::move(assetPath)) {}

void Asset2ABItem::OnParseLine(const std::string& trimedLine) {
    TxtFields fields(trimedLine, 3);
    m_loadPath = fields.Text(0);
    m_abName = fields.Text(1);
    m_assetPath = fields.Text(2);
}

std::string Asset2ABItem::OnCombineLine() const {
    std::string& sb = sm_StringBuilder;
    // Cleared first so that leftover builder text cannot end up in front of the load path.
    sb.clear();
    sb.append(m_loadPath).append(kSlitSign);
    sb.append(m_abName).append(kSlitSign);
    sb.append(m_assetPath);
    return TakeBuilderText();
}

} // namespace vela
