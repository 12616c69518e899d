#pragma once
// LangRichText localises the rich text component on its object when it is
// created, like LangText does for the plain one.
#include "framework/lang/LangTxtFontSize.h"

#include "engine/core/Behaviour.h"
#include "engine/ui/RichText.h"

#include <memory>
#include <string>
#include <vector>

namespace vela {

namespace detail { struct LangComponentFields; }

class LangRichText : public engine::Behaviour {
protected:
    // Raises InvalidOperationException when the object has no RichText.
    void Awake() override;

private:
    friend struct detail::LangComponentFields;

    std::shared_ptr<engine::RichText> m_RichText;
    std::string m_LangKey;
    std::vector<LangTxtFontSize> m_LangFontSizeList;
};

} // namespace vela
