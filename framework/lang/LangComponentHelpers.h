#pragma once
// What the localisation components share: applying a key's text and the
// current language's font size to a text element, and the error for an object
// that lacks the UI component a localisation component sets.
#include "framework/lang/LangTxtFontSize.h"

#include "engine/ui/TextGraphic.h"

#include <string>
#include <vector>

namespace vela::detail {

// Sets the key's text; then the size of the first entry of the current
// language whose size is at least 1 (none keeps the element's own size).
void ApplyLangText(engine::TextGraphic& text, const std::string& langKey,
                   const std::vector<LangTxtFontSize>& langFontSizeList);

// Raises InvalidOperationException naming the component and the missing type.
[[noreturn]] void ThrowMissingComponent(const char* component, const std::string& objectName, const char* needed);

} // namespace vela::detail
