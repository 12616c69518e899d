#pragma once
// UIView: the base of everything the UI framework shows (panels, UIPanel.h,
// and widgets, UIWidget.h). A view is a plain object bound to one scene
// object that carries a UIViewBehaviour; it owns that object, a scheduler
// proxy and an event subscription proxy (on EventDispatcher::m2v), both
// released with the view, and a map of child widgets. View classes of the
// game override the hooks, which run in a fixed order:
//   OnInternalCreating, OnBindCompsAndEvents, OnCreating,
//   (a panel's background and open animation), OnInternalCreated, OnCreated,
//   ...
//   OnDestroying, OnUnbindCompsAndEvents, OnInternalDestroying,
//   OnInternalDestroyed, OnDestroyed.
// Child widgets are destroyed before their parent's OnDestroying.
//
//   class UIWidgetCoin : public vela::UIWidget {
//       std::shared_ptr<engine::Text> m_Count_Text;
//       std::shared_ptr<engine::Button> m_Add_Button;
//       void OnBindCompsAndEvents() override {
//           m_Count_Text = GetComponentByName<engine::Text>("Count");
//           m_Add_Button = GetComponentByName<engine::Button>("Add");
//           VELA_UI_COMPONENT_MEMBER(m_Count_Text);   // findable by FindComponent
//           BindEvent(m_Add_Button);
//       }
//       void OnUnbindCompsAndEvents() override { UnbindEvent(m_Add_Button); }
//       void OnClicked(const std::shared_ptr<engine::Button>& button) override { ... }
//   };
//
// Control events bound with BindEvent call the view's hooks (and raise the
// global events) only while the view is alive; button clicks are limited to
// one per view per frame. The lookups return FindWidgetErrorCode /
// FindCompErrorCode values and never throw for a miss.
#include "framework/core/OrderedDictionary.h"
#include "framework/core/Scheduler.h"
#include "framework/core/SubscribeProxy.h"
#include "framework/ui/CallbackList.h"
#include "framework/ui/UIFindErrorCode.h"
#include "framework/ui/UIViewBehaviour.h"

#include "engine/core/Delegate.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/RectTransform.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Button;
class Toggle;
class Dropdown;
class InputField;
class Slider;
class Scrollbar;
class ScrollRect;
class RichDropdown;
class RichInputField;
} // namespace engine

namespace vela {

class UIWidget;

// The class's own name without any namespace: the id of the id-less forms
// of CreatePanel and CreateWidget.
std::string ViewClassName(const std::type_info& type);
template <class T>
std::string ViewClassName() { return ViewClassName(typeid(T)); }

// Makes a view class's component member findable by its own name.
#define VELA_UI_COMPONENT_MEMBER(member) RegisterComponentMember(#member, member)

class UIView : public std::enable_shared_from_this<UIView> {
public:
    using WidgetDict = OrderedDictionary<std::string, std::shared_ptr<UIWidget>>;
    using WidgetFactory = std::function<std::shared_ptr<UIWidget>()>;
    using WidgetFilter = std::function<bool(const std::shared_ptr<UIWidget>&)>;

    UIView() = default;
    virtual ~UIView();
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    const std::string& viewId() const { return m_ViewId; }
    std::shared_ptr<engine::Transform> parentTransform() const { return m_ParentTransform.lock(); }
    const std::shared_ptr<UIViewBehaviour>& viewBehaviour() const { return m_ViewBehaviour; }
    const std::shared_ptr<engine::RectTransform>& rectTransform() const { return m_RectTransform; }
    const std::shared_ptr<engine::GameObject>& gameObject() const { return m_GameObject; }
    // Null before the view is created and after it is destroyed.
    const std::shared_ptr<Scheduler::Proxy>& scheduler() const { return m_Scheduler; }
    SubscribeProxy* eventSubscriber() const { return m_EventSubscriber.get(); }
    // Null until the first CreateWidget.
    const WidgetDict* widgetDict() const { return m_WidgetDict.get(); }
    int32_t lastFrame() const { return m_LastFrame; }
    // Created and not yet destroyed.
    bool isAlive() const { return m_Created && !m_Destroyed; }

    // Process-wide events of every view.
    static CallbackList<UIView, std::shared_ptr<engine::Button>> onButtonClickedGlobalEvent;
    static CallbackList<UIView, std::shared_ptr<engine::Toggle>, bool> onToggleValueChangedGlobalEvent;
    static CallbackList<UIView, std::shared_ptr<engine::Dropdown>, int32_t> onDropdownValueChangedGlobalEvent;
    static CallbackList<UIView, std::string> onPanelCreateGlobalEvent;
    static CallbackList<UIView, std::string> onPanelDestroyGlobalEvent;
    static CallbackList<UIView, std::shared_ptr<engine::RichDropdown>, int32_t> onTMPDropdownValueChangedGlobalEvent;
    static void ClearGlobalEvents();

    // Framework: build, notify, destroy. Create from a template instantiates
    // it through the asset layer; a template whose top object has no view
    // behaviour is refused (InvalidOperationException) and leaves nothing.
    void Create(const std::string& viewId, const std::shared_ptr<engine::Transform>& parentTransform,
                const std::string& templatePath);
    void Create(const std::string& viewId, const std::shared_ptr<engine::Transform>& parentTransform,
                const std::shared_ptr<UIViewBehaviour>& viewBehaviour);
    void NotifyCreated();
    void Destroy();
    void NotifyDestroyed();
    // Takes back a view whose creation failed part way: its proxies and its
    // scene object go, without the destruction hooks.
    void Discard();
    // The behaviour's component was destroyed (its object went without the
    // framework): the timers and subscriptions stop.
    void OnBehaviourDestroyed();

    // Widgets. The forms without an id use the widget class's name; those
    // without a parent transform leave an existing object where it is.
    std::shared_ptr<UIWidget> CreateWidget(const std::string& widgetId,
                                           const std::shared_ptr<engine::Transform>& parentTransform,
                                           const WidgetFactory& type, const std::string& templatePath);
    template <class T>
    std::shared_ptr<T> CreateWidget(const std::string& widgetId, const std::shared_ptr<engine::Transform>& parentTransform,
                                    const std::string& templatePath) {
        return std::static_pointer_cast<T>(AddWidget(std::make_shared<T>(), widgetId, parentTransform, &templatePath, nullptr));
    }
    template <class T>
    std::shared_ptr<T> CreateWidget(const std::string& widgetId, const std::shared_ptr<engine::Transform>& parentTransform,
                                    const std::shared_ptr<UIWidgetBehaviour>& widgetBehaviour) {
        return std::static_pointer_cast<T>(AddWidget(std::make_shared<T>(), widgetId, parentTransform, nullptr, widgetBehaviour));
    }
    template <class T>
    std::shared_ptr<T> CreateWidget(const std::shared_ptr<engine::Transform>& parentTransform, const std::string& templatePath) {
        return CreateWidget<T>(ViewClassName<T>(), parentTransform, templatePath);
    }
    template <class T>
    std::shared_ptr<T> CreateWidget(const std::shared_ptr<engine::Transform>& parentTransform,
                                    const std::shared_ptr<UIWidgetBehaviour>& widgetBehaviour) {
        return CreateWidget<T>(ViewClassName<T>(), parentTransform, widgetBehaviour);
    }
    template <class T>
    std::shared_ptr<T> CreateWidget(const std::string& widgetId, const std::shared_ptr<UIWidgetBehaviour>& widgetBehaviour) {
        return CreateWidget<T>(widgetId, CurrentParentOf(widgetBehaviour), widgetBehaviour);
    }
    template <class T>
    std::shared_ptr<T> CreateWidget(const std::shared_ptr<UIWidgetBehaviour>& widgetBehaviour) {
        return CreateWidget<T>(ViewClassName<T>(), widgetBehaviour);
    }

    // A missing id (or no widget map): KeyNotFoundException, nothing changes.
    void DestroyWidget(const std::string& widgetId);
    template <class T>
    void DestroyWidget() { DestroyWidget(ViewClassName<T>()); }
    void DestroyWidgets(const WidgetFilter& filterFunc);
    // Destroys every child widget; drops the map when it destroyed one.
    void DestroyAllWidgets();

    // A missing id (or no widget map): KeyNotFoundException.
    std::shared_ptr<UIWidget> GetWidget(const std::string& widgetId) const;
    // The widget if it is a T, null if it is of another class.
    template <class T>
    std::shared_ptr<T> GetWidget(const std::string& widgetId) const { return std::dynamic_pointer_cast<T>(GetWidget(widgetId)); }
    template <class T>
    std::shared_ptr<T> GetWidget() const { return GetWidget<T>(ViewClassName<T>()); }
    // The last widget, in the map's order, that passes; null when none does.
    std::shared_ptr<UIWidget> GetWidget(const WidgetFilter& findFunc) const;
    bool ExistWidget(const std::string& widgetId) const;
    std::vector<std::shared_ptr<UIWidget>> FilterWidgets(const WidgetFilter& filterFunc) const;
    template <class T>
    std::vector<std::shared_ptr<T>> FilterWidgets(const std::function<bool(const std::shared_ptr<T>&)>& filterFunc) const {
        std::vector<std::shared_ptr<T>> out;
        if (!m_WidgetDict) return out;
        for (const auto& [id, widget] : *m_WidgetDict)
            if (auto typed = std::dynamic_pointer_cast<T>(widget); typed && filterFunc(typed)) out.push_back(typed);
        return out;
    }

    // Lookups by code.
    int32_t FindWidgetByIds(const std::vector<std::string>& widgetIds, std::shared_ptr<UIWidget>& widget) const;
    template <class T>
    int32_t FindComponent(const std::string& compDefine, std::shared_ptr<T>& comp) const {
        comp = nullptr;
        std::shared_ptr<engine::Component> value;
        int32_t code = FindComponentMember(compDefine, value);
        if (code != FindCompErrorCode::OK) return code;
        comp = std::dynamic_pointer_cast<T>(value);
        return comp ? FindCompErrorCode::OK : FindCompErrorCode::ERROR_CAST_TYPE;
    }
    // A widget path that does not resolve gives its FindWidgetErrorCode (1001-1003).
    template <class T>
    int32_t FindWidgetComponent(const std::vector<std::string>& widgetIds, const std::string& compDefine,
                                std::shared_ptr<T>& comp) const {
        comp = nullptr;
        std::shared_ptr<UIView> widget;
        int32_t code = FindWidgetView(widgetIds, widget);
        if (code != FindWidgetErrorCode::OK) return code;
        return widget->FindComponent<T>(compDefine, comp);
    }
    // "a/b/m_Member": widget ids, then the member name; one piece is a member of this view.
    template <class T>
    int32_t FindComponentByPath(const std::string& compPath, std::shared_ptr<T>& comp) const {
        std::vector<std::string> pieces = SplitPath(compPath);
        if (pieces.size() <= 1) return FindComponent<T>(pieces.empty() ? std::string() : pieces[0], comp);
        std::string member = pieces.back();
        pieces.pop_back();
        return FindWidgetComponent<T>(pieces, member, comp);
    }

    // "/"-separated pieces, empty ones kept ("" gives none).
    static std::vector<std::string> SplitPath(const std::string& path);

protected:
    // The framework's own set-up and tear-down; subclasses run the base version.
    virtual void OnInternalCreating();
    virtual void OnInternalCreated() {}
    virtual void OnInternalDestroying();
    virtual void OnInternalDestroyed() {}
    // Hooks for the game's view classes.
    virtual void OnCreating() {}
    virtual void OnBindCompsAndEvents() {}
    virtual void OnCreated() {}
    virtual void OnClicked(const std::shared_ptr<engine::Button>& button) { (void)button; }
    virtual void OnValueChanged(const std::shared_ptr<engine::Toggle>& toggle, bool value) { (void)toggle, (void)value; }
    virtual void OnValueChanged(const std::shared_ptr<engine::Dropdown>& dropdown, int32_t value) { (void)dropdown, (void)value; }
    virtual void OnValueChanged(const std::shared_ptr<engine::InputField>& inputField, const std::string& value) { (void)inputField, (void)value; }
    virtual void OnValueChanged(const std::shared_ptr<engine::Slider>& slider, float value) { (void)slider, (void)value; }
    virtual void OnValueChanged(const std::shared_ptr<engine::Scrollbar>& scrollbar, float value) { (void)scrollbar, (void)value; }
    virtual void OnValueChanged(const std::shared_ptr<engine::ScrollRect>& scrollRect, engine::Vector2 value) { (void)scrollRect, (void)value; }
    virtual void OnDestroying() {}
    virtual void OnUnbindCompsAndEvents() {}
    virtual void OnDestroyed() {}
    virtual void OnValueChanged(const std::shared_ptr<engine::RichDropdown>& dropdown, int32_t value) { (void)dropdown, (void)value; }
    virtual void OnValueChanged(const std::shared_ptr<engine::RichInputField>& inputField, const std::string& value) { (void)inputField, (void)value; }

    // One run-time listener on the control's event, calling the hook above
    // (and the matching global event) while this view is alive.
    void BindEvent(const std::shared_ptr<engine::Button>& button);
    void BindEvent(const std::shared_ptr<engine::Toggle>& toggle);
    void BindEvent(const std::shared_ptr<engine::Dropdown>& dropdown);
    void BindEvent(const std::shared_ptr<engine::InputField>& inputField);
    void BindEvent(const std::shared_ptr<engine::Slider>& slider);
    void BindEvent(const std::shared_ptr<engine::Scrollbar>& scrollbar);
    void BindEvent(const std::shared_ptr<engine::ScrollRect>& scrollRect);
    void BindEvent(const std::shared_ptr<engine::RichDropdown>& dropdown);
    void BindEvent(const std::shared_ptr<engine::RichInputField>& inputField);
    // Removes every run-time listener of the control's event (also those
    // added by others); listeners saved with the template stay.
    void UnbindEvent(const std::shared_ptr<engine::Button>& button);
    void UnbindEvent(const std::shared_ptr<engine::Toggle>& toggle);
    void UnbindEvent(const std::shared_ptr<engine::Dropdown>& dropdown);
    void UnbindEvent(const std::shared_ptr<engine::InputField>& inputField);
    void UnbindEvent(const std::shared_ptr<engine::Slider>& slider);
    void UnbindEvent(const std::shared_ptr<engine::Scrollbar>& scrollbar);
    void UnbindEvent(const std::shared_ptr<engine::ScrollRect>& scrollRect);
    void UnbindEvent(const std::shared_ptr<engine::RichDropdown>& dropdown);
    void UnbindEvent(const std::shared_ptr<engine::RichInputField>& inputField);

    // The element of the behaviour's saved list named `name`, as a T.
    template <class T>
    std::shared_ptr<T> GetComponentByName(const std::string& name) const {
        return m_ViewBehaviour ? m_ViewBehaviour->GetComponentByName<T>(name) : nullptr;
    }

    // Makes `member` findable by FindComponent under `name` (its value is
    // read at each lookup). VELA_UI_COMPONENT_MEMBER(m_X) uses the member's name.
    template <class C>
    void RegisterComponentMember(const std::string& name, const std::shared_ptr<C>& member) {
        const std::shared_ptr<C>* slot = &member;
        m_ComponentMembers[name] = [slot]() -> std::shared_ptr<engine::Component> { return *slot; };
    }

private:
    friend class UIWidget;
    std::shared_ptr<UIWidget> AddWidget(std::shared_ptr<UIWidget> widget, const std::string& widgetId,
                                        const std::shared_ptr<engine::Transform>& parentTransform,
                                        const std::string* templatePath,
                                        const std::shared_ptr<UIWidgetBehaviour>& widgetBehaviour);
    static std::shared_ptr<engine::Transform> CurrentParentOf(const std::shared_ptr<UIWidgetBehaviour>& behaviour);
    int32_t FindComponentMember(const std::string& compDefine, std::shared_ptr<engine::Component>& value) const;
    int32_t FindWidgetView(const std::vector<std::string>& widgetIds, std::shared_ptr<UIView>& view) const;
    // True when the click may go on (the first of this view in this frame).
    bool TakeClickOfThisFrame();
    void ReleaseProxies();
    // The global created event of NotifyCreated, once, unless already raised.
    void RaiseCreatedEventIfDue();

    std::string m_ViewId;
    std::weak_ptr<engine::Transform> m_ParentTransform;
    std::shared_ptr<UIViewBehaviour> m_ViewBehaviour;
    std::shared_ptr<engine::RectTransform> m_RectTransform;
    std::shared_ptr<engine::GameObject> m_GameObject;
    std::shared_ptr<Scheduler::Proxy> m_Scheduler;
    std::unique_ptr<SubscribeProxy> m_EventSubscriber;
    std::unique_ptr<WidgetDict> m_WidgetDict;
    int32_t m_LastFrame = 0;
    bool m_Created = false;
    bool m_Destroyed = false;
    bool m_CreatedEventDue = false;
    std::unordered_map<std::string, std::function<std::shared_ptr<engine::Component>()>> m_ComponentMembers;
};

} // namespace vela
