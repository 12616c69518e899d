/*
 * Fills a text element from the language manager and builds the error for a missing UI component.
 */
#include "framework/lang/LangComponentHelpers.h"

#include "framework/lang/LangManager.h"

#include "engine/core/Errors.h"

namespace vela::detail {

void ApplyLangText(engine::TextGraphic& text, const std::string& langKey,
                   const std::vector<LangTxtFontSize>& langFontSizeList) {
    text.SetText(LangManager::GetString(langKey));
    const LangName curLang = LangManager::GetCurLang();
    for (const auto& entry : langFontSizeList) {
        // A size below 1 does not end the search: if the current language has entries of 0 and
        // then 24, the first is passed over and 24 is applied.
        if (entry.langName() == curLang && entry.fontSize() >= 1) {
            text.SetFontSize(static_cast<float>(entry.fontSize()));
            break;
        }
    }
}

void ThrowMissingComponent(const char* component, const std::string& objectName, const char* needed) {
    throw engine::InvalidOperationException(std::string(component) + " on \"" + objectName + "\": the object has no " +
                                            needed + " component");
}

} // namespace vela::detail
