#include "framework/lang/LangManager.h"

#include "engine/core/Errors.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using vela::LangManager;
using vela::LangName;

std::shared_ptr<LangManager::LangDict> Dict(LangManager::LangDict entries) {
    return std::make_shared<LangManager::LangDict>(std::move(entries));
}

class LangManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        LangManager::GetInstance().Init(
            LangName::EN,
            Dict({{"Confirm", "OK"},
                  {"AlertContent_IOError", "Disk error {0}, please retry"},
                  {"TwoArgs", "{1} of {0}"},
                  {"", "text under the empty key"}}),
            Dict({{"Img_Logo", "Assets/GameRes/UI/Logo_EN.png"}}));
    }
};

TEST_F(LangManagerTest, PlainLookupsAndTheBracketedFallback) {
    struct Case {
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},                      // the empty key never reaches the table
        {"Confirm", "OK"},
        {"Title", "[[[Title]]]"},      // no text: the key shows in triple brackets
        {"confirm", "[[[confirm]]]"},  // keys are case-sensitive
        {"AlertContent_IOError", "Disk error {0}, please retry"}, // no arguments: no formatting
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(LangManager::GetString(c.key), c.expected);
    }
}

TEST_F(LangManagerTest, FormattedLookupsFillPlaceholdersOnlyForStoredTexts) {
    EXPECT_EQ(LangManager::GetString("AlertContent_IOError", 5), "Disk error 5, please retry");
    EXPECT_EQ(LangManager::GetString("TwoArgs", "10", 3), "3 of 10");
    // No stored text: the bracketed key, the arguments ignored.
    EXPECT_EQ(LangManager::GetString("Missing_{0}", 5), "[[[Missing_{0}]]]");
    // This overload has no empty-key shortcut: the empty key is looked up.
    EXPECT_EQ(LangManager::GetString("", 5), "text under the empty key");
    // A stored text that asks for more arguments than given is the caller's fault.
    EXPECT_THROW(LangManager::GetString("TwoArgs", 1), engine::FormatException);
}

TEST_F(LangManagerTest, ResourcePathsHaveNoFallback) {
    EXPECT_EQ(LangManager::GetResPath("Img_Logo"), "Assets/GameRes/UI/Logo_EN.png");
    EXPECT_THROW(LangManager::GetResPath("Img_Missing"), engine::KeyNotFoundException);
    // A text key is not a resource key.
    EXPECT_THROW(LangManager::GetResPath("Confirm"), engine::KeyNotFoundException);
}

TEST_F(LangManagerTest, InitReplacesLanguageAndBothTables) {
    EXPECT_EQ(LangManager::GetCurLang(), LangName::EN);
    LangManager::GetInstance().Init(LangName::CN, Dict({{"Confirm", "确定"}}), Dict({{"Img_Logo", "Logo_CN.png"}}));
    EXPECT_EQ(LangManager::GetCurLang(), LangName::CN);
    EXPECT_EQ(LangManager::GetString("Confirm"), "确定");
    EXPECT_EQ(LangManager::GetString("AlertContent_IOError"), "[[[AlertContent_IOError]]]");
    EXPECT_EQ(LangManager::GetResPath("Img_Logo"), "Logo_CN.png");
}

TEST_F(LangManagerTest, TablesStayValidAfterTheCallerDropsThem) {
    {
        auto texts = Dict({{"Confirm", "Sure"}});
        auto paths = Dict({{"Img_Logo", "Logo.png"}});
        LangManager::GetInstance().Init(LangName::TW, texts, paths);
    }
    EXPECT_EQ(LangManager::GetString("Confirm"), "Sure");
    EXPECT_EQ(LangManager::GetResPath("Img_Logo"), "Logo.png");
}

TEST(LangManagerBeforeInitTest, StartsWithoutLanguageAndLookupsFail) {
    // Each test runs in its own process, so the manager here is fresh.
    EXPECT_EQ(LangManager::GetCurLang(), LangName::None);
    EXPECT_EQ(LangManager::GetString(""), "");
    EXPECT_THROW(LangManager::GetString("Title"), engine::InvalidOperationException);
    EXPECT_THROW(LangManager::GetString("Title", 1), engine::InvalidOperationException);
    EXPECT_THROW(LangManager::GetResPath("Img_Logo"), engine::InvalidOperationException);
}

} // namespace
