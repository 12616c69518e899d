#pragma once
// The shell's two read-only text tables, "Txts/AppTxt_EN" (texts) and
// "Txts/AppResPath_EN" (resource paths): lines of "key;value", read as
// dictionaries keyed by text. Writing them back is not supported.
#include "framework/core/DictionaryTxt.h"

#include <string>

namespace vela {

class AppLangItemBase : public DictionaryTxtItem<std::string> {
public:
    std::string langKey;
    std::string langValue;
    std::string GetKey() const override { return langKey; }

protected:
    // Splits at ";": the first field is the key, the second the value; more
    // fields are ignored. A line without ";" is a format error.
    void OnParseLine(const std::string& trimedLine) override;
    std::string OnCombineLine() const override;
};

class AppLangTxtItem : public AppLangItemBase {};
class AppLangResPathItem : public AppLangItemBase {};

class AppLangTxt : public DictionaryTxt<std::string, AppLangTxtItem> {};
class AppLangResPath : public DictionaryTxt<std::string, AppLangResPathItem> {};

} // namespace vela
