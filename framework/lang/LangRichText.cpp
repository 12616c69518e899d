/*
 * Finds the rich text component once at creation and leaves text and font size to the helper
 * LangText also uses.
 */
#include "framework/lang/LangRichText.h"

#include "framework/lang/LangComponentHelpers.h"

namespace vela {

void LangRichText::Awake() {
    m_RichText = GetComponent<engine::RichText>();
    if (!m_RichText) detail::ThrowMissingComponent("LangRichText", gameObject()->name(), "RichText");
    detail::ApplyLangText(*m_RichText, m_LangKey, m_LangFontSizeList);
}

} // namespace vela
