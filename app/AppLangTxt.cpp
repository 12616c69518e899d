/*
 * Splits one "key;value" line into its two texts, without trimming or unescaping, and refuses to
 * write one back.
 */
#include "app/AppLangTxt.h"

#include "engine/core/Errors.h"

namespace vela {

void AppLangItemBase::OnParseLine(const std::string& trimedLine) {
    auto sep = trimedLine.find(kSlitSign);
    if (sep == std::string::npos) throw engine::FormatException("a text line needs \"key;value\"");
    langKey = trimedLine.substr(0, sep);
    auto rest = trimedLine.substr(sep + 1);
    auto next = rest.find(kSlitSign);
    // For "a;b;c" rest is "b;c" and the value "b"; "a;" gives an empty value.
    langValue = next == std::string::npos ? rest : rest.substr(0, next);
}

std::string AppLangItemBase::OnCombineLine() const {
    throw engine::NotSupportedException("the shell's text tables are read-only");
}

} // namespace vela
