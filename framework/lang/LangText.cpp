/*
 * Fetches the plain text component, stops if it is missing, then passes it by reference to the
 * helper.
 */
#include "framework/lang/LangText.h"

#include "framework/lang/LangComponentHelpers.h"

namespace vela {

void LangText::Awake() {
    m_Text = GetComponent<engine::Text>();
    if (!m_Text) detail::ThrowMissingComponent("LangText", gameObject()->name(), "Text");
    detail::ApplyLangText(*m_Text, m_LangKey, m_LangFontSizeList);
}

} // namespace vela
