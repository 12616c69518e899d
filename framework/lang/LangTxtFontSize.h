#pragma once
// A font size for one language, set per UI element: the localised text
// components use the first entry of the current language whose size is at
// least 1, so an entry with 0 means "keep the element's own size".
#include "framework/lang/LangName.h"

#include <cstdint>

namespace vela {

class LangTxtFontSize {
public:
    LangTxtFontSize() = default;
    LangTxtFontSize(LangName langName, int32_t fontSize) : m_LangName(langName), m_FontSize(fontSize) {}

    LangName langName() const { return m_LangName; }
    void SetLangName(LangName langName) { m_LangName = langName; }
    int32_t fontSize() const { return m_FontSize; }
    void SetFontSize(int32_t fontSize) { m_FontSize = fontSize; }

private:
    LangName m_LangName = LangName::None;
    int32_t m_FontSize = 0;
};

} // namespace vela
