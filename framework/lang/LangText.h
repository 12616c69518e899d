#pragma once
// LangText localises the plain text component on its object when it is
// created: the text of `m_LangKey`, and the font size listed for the current
// language. Changing the language later does not update it.
#include "framework/lang/LangTxtFontSize.h"

#include "engine/core/Behaviour.h"
#include "engine/ui/Text.h"

#include <memory>
#include <string>
#include <vector>

namespace vela {

namespace detail { struct LangComponentFields; }

class LangText : public engine::Behaviour {
protected:
    // Raises InvalidOperationException when the object has no Text.
    void Awake() override;

private:
    friend struct detail::LangComponentFields;

    std::shared_ptr<engine::Text> m_Text;
    std::string m_LangKey;
    std::vector<LangTxtFontSize> m_LangFontSizeList;
};

} // namespace vela
