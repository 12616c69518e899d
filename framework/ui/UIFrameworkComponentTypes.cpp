/*
 * Connects the framework's UI components to the template registry by giving each a name and, where
 * it has saved fields, a reader and a writer. Views share the element-list helpers, and the panel
 * functions call those before handling their own settings. Registration is started by a
 * namespace-scope constant, so it happens during static initialisation, and a flag makes later
 * calls return at once.
 */
#include "framework/ui/UIFrameworkComponentTypes.h"

#include "engine/assets/ComponentRegistry.h"
#include "framework/ui/BgAdapter.h"
#include "framework/ui/DragEventListener.h"
#include "framework/ui/PointerEventListener.h"
#include "framework/ui/PreferredSizeFitter.h"
#include "framework/ui/UIPanelBehaviour.h"
#include "framework/ui/UIViewBehaviour.h"
#include "framework/ui/UISafeAreaSetter.h"

#include <nlohmann/json.hpp>

namespace vela {

namespace {

// Replaces the view's whole element list with the saved one. Elements and their components keep
// the saved order.
void ReadOpElements(UIViewBehaviour& b, const engine::TemplateValue& f) {
    const engine::TemplateValue list = f["m_OpElementList"];
    auto& elements = b.opElementList();
    elements.clear();
    for (size_t i = 0; i < list.size(); ++i) {
        UIOpElement element;
        element.SetTarget(list[i]["m_Target"].AsGameObject());
        const engine::TemplateValue comps = list[i]["m_ComponentList"];
        for (size_t j = 0; j < comps.size(); ++j) element.componentList().push_back(comps[j].AsComponentAny());
        elements.push_back(std::move(element));
    }
}

void WriteOpElements(const UIViewBehaviour& b, engine::TemplateWriter& f) {
    // Sets an empty array first, so a view without elements still writes the field.
    f.SetRaw("m_OpElementList", nlohmann::ordered_json::array());
    for (const auto& element : b.opElementList())
        f.AppendRecord("m_OpElementList", [&](engine::TemplateWriter& e) {
            e.Set("m_Target", element.target());
            e.Set("m_ComponentList", element.componentList());
        });
}

// Goes through an int because enumerations are saved as integers. When the field cannot be read,
// `out` keeps the value it had, which for a new component is its default.
template <class E>
void ReadEnum(const engine::TemplateValue& f, const char* field, E& out) {
    int value = 0;
    if (f.Read(field, value)) out = static_cast<E>(value);
}

// Field names and value forms here must stay in step with WritePanelSettings; a name changed on
// one side alone is no longer read back.
void ReadPanelSettings(UIPanelBehaviour& b, const engine::TemplateValue& f) {
    ReadOpElements(b, f);
    ReadEnum(f, "m_PanelType", b.m_PanelType);
    f.Read("m_HasBg", b.m_HasBg);
    ReadEnum(f, "m_BgShowType", b.m_BgShowType);
    f.Read("m_CustomBgColor", b.m_CustomBgColor);
    ReadEnum(f, "m_BgClickEventType", b.m_BgClickEventType);
    ReadEnum(f, "m_GetFocusType", b.m_GetFocusType);
    ReadEnum(f, "m_EscPressEventType", b.m_EscPressEventType);
    f.Read("m_Thickness", b.m_Thickness);
    ReadEnum(f, "m_OpenAnimPlayMode", b.m_OpenAnimPlayMode);
    ReadEnum(f, "m_CloseAnimPlayMode", b.m_CloseAnimPlayMode);
}

// Enumerations are written as their integer values, so renumbering an enumerator changes the
// meaning of templates already saved.
void WritePanelSettings(const UIPanelBehaviour& b, engine::TemplateWriter& f) {
    WriteOpElements(b, f);
    f.Set("m_PanelType", static_cast<int>(b.m_PanelType));
    f.Set("m_HasBg", b.m_HasBg);
    f.Set("m_BgShowType", static_cast<int>(b.m_BgShowType));
    f.Set("m_CustomBgColor", b.m_CustomBgColor);
    f.Set("m_BgClickEventType", static_cast<int>(b.m_BgClickEventType));
    f.Set("m_GetFocusType", static_cast<int>(b.m_GetFocusType));
    f.Set("m_EscPressEventType", static_cast<int>(b.m_EscPressEventType));
    f.Set("m_Thickness", b.m_Thickness);
    f.Set("m_OpenAnimPlayMode", static_cast<int>(b.m_OpenAnimPlayMode));
    f.Set("m_CloseAnimPlayMode", static_cast<int>(b.m_CloseAnimPlayMode));
}

} // namespace

void RegisterUIFrameworkComponentTypes() {
    static bool done = false;
    if (done) return;
    // Set before the registrations, so the work is attempted once per process.
    done = true;
    using R = engine::ComponentRegistry;
    // Registered by name alone, as there are no saved fields to read or write.
    R::Register<UISafeAreaSetter>("UISafeAreaSetter");
    R::Register<BgAdapter>(
        "BgAdapter",
        [](BgAdapter& b, const engine::TemplateValue& f) {
            int type = 0;
            if (f.Read("adType", type)) b.adType = static_cast<BgAdapter::Type>(type);
        },
        [](const BgAdapter& b, engine::TemplateWriter& f) { f.Set("adType", static_cast<int>(b.adType)); });
    R::Register<PointerEventListener>("PointerEventListener");
    R::Register<DragEventListener>("DragEventListener");
    R::Register<PreferredSizeFitter>("PreferredSizeFitter");
    R::Register<UIPanelBehaviour>("UIPanelBehaviour", ReadPanelSettings, WritePanelSettings);
    // The element helpers take the base type UIViewBehaviour; these lambdas give the registry
    // functions for the widget type itself.
    R::Register<UIWidgetBehaviour>(
        "UIWidgetBehaviour", [](UIWidgetBehaviour& b, const engine::TemplateValue& f) { ReadOpElements(b, f); },
        [](const UIWidgetBehaviour& b, engine::TemplateWriter& f) { WriteOpElements(b, f); });
}

namespace {
// The framework library registers its components when it is loaded.
[[maybe_unused]] const bool kRegisteredAtLoad = (RegisterUIFrameworkComponentTypes(), true);
} // namespace

} // namespace vela
