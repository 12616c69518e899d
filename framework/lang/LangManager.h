#pragma once
// LangManager: the current language and its two lookup tables, localised
// texts by key and localised resource paths by key. The shell fills it once
// at start-up; panels, alerts and the Lang* components read from it.
//
//   auto texts = std::make_shared<vela::LangManager::LangDict>(...);
//   vela::LangManager::GetInstance().Init(vela::LangName::EN, texts, paths);
//   std::string title = vela::LangManager::GetString("Title");        // "[[[Title]]]" when missing
//   std::string alert = vela::LangManager::GetString("AlertContent_IOError", 5);
//   std::string icon  = vela::LangManager::GetResPath("Img_Logo");    // KeyNotFoundException when missing
//
// A key without a text comes back as the key in triple brackets, so missing
// translations show on screen instead of failing. Main thread only: the
// lookups share one text buffer.
#include "framework/core/Singleton.h"
#include "framework/lang/LangName.h"

#include "engine/core/Errors.h"
#include "engine/core/Format.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace vela {

class LangManager : public Singleton<LangManager> {
public:
    using LangDict = std::unordered_map<std::string, std::string>;

    // Stores the language and both tables, replacing earlier ones. The
    // caller keeps ownership of the tables; the manager shares them, so a
    // table stays valid for as long as the manager uses it.
    void Init(LangName langName, std::shared_ptr<const LangDict> langTxtDict,
              std::shared_ptr<const LangDict> langResPathDict);

    static LangName GetCurLang();

    // "" for an empty key; the key's text; otherwise "[[[key]]]".
    // Raises InvalidOperationException for a non-empty key before Init.
    static std::string GetString(const std::string& langKey);

    // The key's text used as a format ("{0}", "{1}", ...) with `args`;
    // otherwise "[[[key]]]" with the arguments ignored. An empty key is
    // looked up like any other. Raises FormatException when the stored text
    // is not a valid format for the arguments.
    template <class Arg, class... Args>
    static std::string GetString(const std::string& langKey, const Arg& arg, const Args&... args) {
        const std::string* text = GetInstance().FindTxt(langKey);
        if (!text) return GetInstance().Bracketed(langKey);
        return engine::Format(*text, arg, args...);
    }

    // The path stored for the key. Raises KeyNotFoundException for any other
    // key (there is no fallback for resources), InvalidOperationException
    // before Init.
    static std::string GetResPath(const std::string& langKey);

private:
    friend class Singleton<LangManager>;
    LangManager() = default;

    // The stored text, or null when the key has none.
    const std::string* FindTxt(const std::string& langKey) const;
    std::string Bracketed(const std::string& langKey);

    LangName m_CurLang = LangName::None;
    std::shared_ptr<const LangDict> m_CurLangTxtDict;
    std::shared_ptr<const LangDict> m_CurLangResPathDict;
    std::string m_StringBuilder;
};

} // namespace vela
