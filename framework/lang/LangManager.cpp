/*
 * Holds the current language with its text and path tables and answers lookups by key. Init has to
 * come first, except for the plain GetString of an empty key. Both GetString forms search through
 * FindTxt and fall back to Bracketed, while GetResPath searches its own table and throws on a
 * miss.
 */
#include "framework/lang/LangManager.h"

#include "engine/core/Thread.h"

namespace vela {

void LangManager::Init(LangName langName, std::shared_ptr<const LangDict> langTxtDict,
                       std::shared_ptr<const LangDict> langResPathDict) {
    m_CurLang = langName;
    // A null table counts as not initialised: lookups that need it throw.
    m_CurLangTxtDict = std::move(langTxtDict);
    m_CurLangResPathDict = std::move(langResPathDict);
}

LangName LangManager::GetCurLang() { return GetInstance().m_CurLang; }

std::string LangManager::GetString(const std::string& langKey) {
    VELA_ASSERT_MAIN_THREAD("LangManager::GetString");
    if (langKey.empty()) return std::string();
    LangManager& self = GetInstance();
    if (const std::string* text = self.FindTxt(langKey)) return *text;
    return self.Bracketed(langKey);
}

std::string LangManager::GetResPath(const std::string& langKey) {
    const LangManager& self = GetInstance();
    if (!self.m_CurLangResPathDict)
        throw engine::InvalidOperationException("LangManager: resource path \"" + langKey +
                                                "\" asked for before Init");
    auto it = self.m_CurLangResPathDict->find(langKey);
    if (it == self.m_CurLangResPathDict->end())
        throw engine::KeyNotFoundException("LangManager: no resource path for the key \"" + langKey + "\"");
    return it->second;
}

const std::string* LangManager::FindTxt(const std::string& langKey) const {
    // The returned pointer refers into the table, so use it before another Init can release that
    // table.
    if (!m_CurLangTxtDict)
        throw engine::InvalidOperationException("LangManager: text \"" + langKey + "\" asked for before Init");
    auto it = m_CurLangTxtDict->find(langKey);
    return it == m_CurLangTxtDict->end() ? nullptr : &it->second;
}

std::string LangManager::Bracketed(const std::string& langKey) {
    m_StringBuilder.clear();
    m_StringBuilder.append("[[[").append(langKey).append("]]]");
    // Returns a copy, so the next call can reuse the buffer without changing earlier results.
    return m_StringBuilder;
}

} // namespace vela
