/*
 * Describes to the template component registry how the localisation components are loaded and
 * saved. Three function templates, for text, image and skeleton components, each hand the registry
 * a type name and a pair of callbacks: one fills a component from a template value, the other
 * writes the same fields back under the same names. RegisterAll instantiates them for the six
 * types, and a namespace-scope constant triggers it during static initialisation.
 */
#include "framework/lang/LangComponentTypes.h"

#include "framework/lang/LangImage.h"
#include "framework/lang/LangRichText.h"
#include "framework/lang/LangSceneSkeleton.h"
#include "framework/lang/LangText.h"
#include "framework/lang/LangTextureImage.h"
#include "framework/lang/LangUISkeleton.h"

#include "engine/assets/ComponentRegistry.h"

#include <nlohmann/json.hpp>

namespace vela {

namespace detail {

// The saved fields of each component; a friend of all six.
struct LangComponentFields {
    // Entries keep their array order, which matters because ApplyLangText takes the first entry of
    // the current language with a size of at least 1. An empty array gives an empty list.
    static std::vector<LangTxtFontSize> ReadFontSizes(const engine::TemplateValue& list) {
        std::vector<LangTxtFontSize> out;
        for (size_t i = 0; i < list.size(); ++i) {
            const engine::TemplateValue entry = list[i];
            LangTxtFontSize item;
            int langName = 0;
            int32_t fontSize = 0;
            // A setter runs only when Read reports success; otherwise the entry keeps what
            // LangTxtFontSize starts with, not the local 0. A record holding 1 and 24 becomes EN
            // at size 24, so renumbering LangName would change the meaning of saved templates.
            if (entry.Read("m_LangName", langName)) item.SetLangName(static_cast<LangName>(langName));
            if (entry.Read("m_FontSize", fontSize)) item.SetFontSize(fontSize);
            out.push_back(item);
        }
        return out;
    }

    static void WriteFontSizes(const std::vector<LangTxtFontSize>& list, engine::TemplateWriter& f) {
        // Setting the empty array first makes a component without entries still save the field, as
        // []. The loop then appends one record per entry.
        f.SetRaw("m_LangFontSizeList", nlohmann::ordered_json::array());
        for (const auto& item : list) {
            f.AppendRecord("m_LangFontSizeList", [&](engine::TemplateWriter& r) {
                r.Set("m_LangName", static_cast<int>(item.langName()));
                r.Set("m_FontSize", static_cast<int>(item.fontSize()));
            });
        }
    }

    // A text component: its reference field, the key and the font-size list.
    template <class C, class TText, std::shared_ptr<TText> C::*Target>
    static void RegisterText(const char* typeName, const char* targetField) {
        // Captured by copy below, so each callback owns its field name and needs nothing from this
        // call once it has returned.
        const std::string target = targetField;
        engine::ComponentRegistry::Register<C>(
            typeName,
            [target](C& c, const engine::TemplateValue& f) {
                // An absent reference is not resolved and leaves the member unchanged. Target is a
                // pointer to member, so the same line serves both text types.
                if (f[target].IsPresent()) c.*Target = f[target].template AsComponent<TText>();
                f.Read("m_LangKey", c.m_LangKey);
                if (f["m_LangFontSizeList"].IsPresent()) c.m_LangFontSizeList = ReadFontSizes(f["m_LangFontSizeList"]);
            },
            [target](const C& c, engine::TemplateWriter& f) {
                f.Set(target, c.*Target);
                f.Set("m_LangKey", c.m_LangKey);
                WriteFontSizes(c.m_LangFontSizeList, f);
            });
    }

    // An image component: its reference field, the key and the native-size switch.
    template <class C, class TImage, std::shared_ptr<TImage> C::*Target>
    static void RegisterImage(const char* typeName, const char* targetField) {
        const std::string target = targetField;
        engine::ComponentRegistry::Register<C>(
            typeName,
            [target](C& c, const engine::TemplateValue& f) {
                if (f[target].IsPresent()) c.*Target = f[target].template AsComponent<TImage>();
                f.Read("m_LangKey", c.m_LangKey);
                f.Read("m_SetNativeSize", c.m_SetNativeSize);
            },
            [target](const C& c, engine::TemplateWriter& f) {
                f.Set(target, c.*Target);
                f.Set("m_LangKey", c.m_LangKey);
                // Saved for both values: LangImage starts with true, so a false left out of the
                // template could not be told from the default.
                f.Set("m_SetNativeSize", c.m_SetNativeSize);
            });
    }

    // A skeletal-animation component: its reference field and the key.
    template <class C, class TSkeleton, std::shared_ptr<TSkeleton> C::*Target>
    static void RegisterSkeleton(const char* typeName, const char* targetField) {
        const std::string target = targetField;
        engine::ComponentRegistry::Register<C>(
            typeName,
            [target](C& c, const engine::TemplateValue& f) {
                if (f[target].IsPresent()) c.*Target = f[target].template AsComponent<TSkeleton>();
                f.Read("m_LangKey", c.m_LangKey);
            },
            [target](const C& c, engine::TemplateWriter& f) {
                f.Set(target, c.*Target);
                f.Set("m_LangKey", c.m_LangKey);
            });
    }

    // The private members can be named as template arguments here because this struct is a friend
    // of their classes. The strings are the names in saved templates and are independent of the
    // C++ names, so changing one stops it matching existing data.
    static void RegisterAll() {
        RegisterText<LangText, engine::Text, &LangText::m_Text>("LangText", "m_Text");
        RegisterText<LangRichText, engine::RichText, &LangRichText::m_RichText>("LangRichText", "m_RichText");
        RegisterImage<LangImage, engine::Image, &LangImage::m_Image>("LangImage", "m_Image");
        RegisterImage<LangTextureImage, engine::RawImage, &LangTextureImage::m_TextureImage>("LangTextureImage",
                                                                                           "m_TextureImage");
        RegisterSkeleton<LangSceneSkeleton, engine::SkeletonAnimation, &LangSceneSkeleton::m_SceneSkeleton>(
            "LangSceneSkeleton", "m_SceneSkeleton");
        RegisterSkeleton<LangUISkeleton, engine::SkeletonGraphic, &LangUISkeleton::m_UISkeleton>("LangUISkeleton",
                                                                                               "m_UISkeleton");
    }
};

} // namespace detail

namespace {

[[maybe_unused]] const bool kRegisteredAtLoad = (RegisterLangComponentTypes(), true);

} // namespace

void RegisterLangComponentTypes() {
    // Constant-initialised, so it already holds false when the load-time initialiser above calls
    // in. It is set before registering, so a later call returns without registering the types
    // twice.
    static bool done = false;
    if (done) return;
    done = true;
    detail::LangComponentFields::RegisterAll();
}

} // namespace vela
