/*
 * Builds a view around a scene object, tears it down again, keeps its child widgets and routes
 * control events to its hooks. Creation has two phases: Create binds the object and runs the
 * creating hooks, then NotifyCreated runs the created hooks and raises the global event; Destroy
 * and NotifyDestroyed mirror this. AddWidget and DestroyWidget drive both phases for a child, with
 * the map updated in between. The flags m_Created and m_Destroyed decide isAlive, which gates
 * adding widgets and the delivery of control events. The global event lists are static and shared
 * by the views of the process.
 */
#include "framework/ui/UIView.h"

#include "framework/assets/Assets.h"
#include "framework/core/EventDispatcher.h"
#include "framework/ui/UIWidget.h"

#include "engine/assets/TemplateContext.h"
#include "engine/core/Errors.h"
#include "engine/core/Time.h"
#include "engine/ui/controls/Button.h"
#include "engine/ui/controls/Dropdown.h"
#include "engine/ui/controls/InputField.h"
#include "engine/ui/controls/RichDropdown.h"
#include "engine/ui/controls/RichInputField.h"
#include "engine/ui/controls/ScrollRect.h"
#include "engine/ui/controls/Scrollbar.h"
#include "engine/ui/controls/Slider.h"
#include "engine/ui/controls/Toggle.h"

#include <typeindex>

namespace vela {

CallbackList<UIView, std::shared_ptr<engine::Button>> UIView::onButtonClickedGlobalEvent;
CallbackList<UIView, std::shared_ptr<engine::Toggle>, bool> UIView::onToggleValueChangedGlobalEvent;
CallbackList<UIView, std::shared_ptr<engine::Dropdown>, int32_t> UIView::onDropdownValueChangedGlobalEvent;
CallbackList<UIView, std::string> UIView::onPanelCreateGlobalEvent;
CallbackList<UIView, std::string> UIView::onPanelDestroyGlobalEvent;
CallbackList<UIView, std::shared_ptr<engine::RichDropdown>, int32_t> UIView::onTMPDropdownValueChangedGlobalEvent;

// Scans for "::" while counting angle brackets, so separators inside template arguments are
// skipped. For "vela::UIPanelMain" the colons are at 4 and 5, start becomes 6 and "UIPanelMain" is
// returned; "a::Box<b::C>" gives "Box<b::C>".
std::string ViewClassName(const std::type_info& type) {
    std::string full = engine::detail::TypeNameOf(std::type_index(type));
    // The last "::" outside template arguments ends the namespaces.
    int depth = 0;
    size_t start = 0;
    // The bound is written i + 1 < size because the body reads full[i + 1], and because size() - 1
    // would wrap around for an empty name.
    for (size_t i = 0; i + 1 < full.size(); ++i) {
        if (full[i] == '<') ++depth;
        else if (full[i] == '>') --depth;
        else if (depth == 0 && full[i] == ':' && full[i + 1] == ':') start = i + 2;
    }
    return full.substr(start);
}

UIView::~UIView() = default;

// A new global event list has to be added here too, or its listeners survive the clearing.
void UIView::ClearGlobalEvents() {
    onButtonClickedGlobalEvent.Clear();
    onToggleValueChangedGlobalEvent.Clear();
    onDropdownValueChangedGlobalEvent.Clear();
    onPanelCreateGlobalEvent.Clear();
    onPanelDestroyGlobalEvent.Clear();
    onTMPDropdownValueChangedGlobalEvent.Clear();
}

void UIView::Create(const std::string& viewId, const std::shared_ptr<engine::Transform>& parentTransform,
                    const std::string& templatePath) {
    auto go = Assets::InstSceneObject(templatePath);
    auto behaviour = go ? go->GetComponent<UIViewBehaviour>() : nullptr;
    if (!behaviour) {
        // The template is already instantiated at this point, so the object must go before the
        // throw or it would stay in the scene without a view.
        engine::GameObject::DetachAndDestroy(go);
        throw engine::InvalidOperationException("UIView \"" + viewId + "\": the template \"" + templatePath +
                                                "\" has no view behaviour on its top object");
    }
    Create(viewId, parentTransform, behaviour);
}

// Both forms of Create end here. The view must already be owned by a shared_ptr, because
// shared_from_this is called below. If something throws after the flag is set, the view stays
// marked as created and the caller has to call Discard, as AddWidget does.
void UIView::Create(const std::string& viewId, const std::shared_ptr<engine::Transform>& parentTransform,
                    const std::shared_ptr<UIViewBehaviour>& viewBehaviour) {
    if (!engine::IsAlive(viewBehaviour))
        throw engine::ArgumentNullException("UIView \"" + viewId + "\": no view behaviour to bind");
    if (m_Created) throw engine::InvalidOperationException("UIView \"" + viewId + "\" is already created");
    // Set before the hooks run, so isAlive is already true inside them and a view can create child
    // widgets from OnBindCompsAndEvents or OnCreating.
    m_Created = true;
    m_ViewId = viewId;
    m_ParentTransform = parentTransform;
    m_ViewBehaviour = viewBehaviour;
    viewBehaviour->gameObject()->SetName(viewId);
    viewBehaviour->SetUIView(shared_from_this());
    // Runs first because it fills in the game object, the rect transform, the scheduler and the
    // event subscriber that the two game hooks after it may use.
    OnInternalCreating();
    OnBindCompsAndEvents();
    OnCreating();
}

void UIView::OnInternalCreating() {
    m_GameObject = m_ViewBehaviour->gameObject();
    m_RectTransform = std::dynamic_pointer_cast<engine::RectTransform>(m_GameObject->transform());
    auto parent = m_ParentTransform.lock();
    // Skipped when the object already hangs under the requested parent, which is the case for
    // widgets whose parent came from CurrentParentOf. A parent that has expired locks to null and
    // is treated as no parent.
    if (m_GameObject->transform()->parent() != parent) m_GameObject->transform()->SetParent(parent, false);
    m_Scheduler = Scheduler::Proxy::Get();
    m_EventSubscriber = std::make_unique<SubscribeProxy>(EventDispatcher::m2v());
}

// Separate from Create so that the owner can register the view in between; a widget is therefore
// found in its parent's map by the time OnCreated runs. The flag is raised before the hooks
// because a hook may destroy the view, in which case Destroy sends the event and the last call
// here does nothing.
void UIView::NotifyCreated() {
    m_CreatedEventDue = true;
    OnInternalCreated();
    OnCreated();
    RaiseCreatedEventIfDue();
}

void UIView::RaiseCreatedEventIfDue() {
    if (!m_CreatedEventDue) return;
    // Cleared before the raise: a listener that destroys the view comes back here through Destroy,
    // and would otherwise raise the event a second time.
    m_CreatedEventDue = false;
    // Despite its name the event is raised for widgets as well, since AddWidget also calls
    // NotifyCreated.
    onPanelCreateGlobalEvent.Raise(m_ViewId);
}

// Does nothing on a view that was not created or is already destroyed, so repeated calls are
// harmless. The caller follows up with NotifyDestroyed for the second phase.
void UIView::Destroy() {
    if (!m_Created || m_Destroyed) return;
    // Destroyed by its own created hooks: its created event still goes
    // first, with its id, so that listeners never hear of a view's end before its start.
    RaiseCreatedEventIfDue();
    // Set before the event and the hooks, so a nested Destroy returns at once, bound controls stop
    // calling the view and AddWidget refuses new children during the tear-down.
    m_Destroyed = true;
    // Raised while m_ViewId still holds the id; OnInternalDestroying clears it later. Like the
    // created event, it is raised for widgets too.
    onPanelDestroyGlobalEvent.Raise(m_ViewId);
    DestroyAllWidgets();
    OnDestroying();
    OnUnbindCompsAndEvents();
    // Comes last because it drops the object, the behaviour and the proxies, which OnDestroying
    // and OnUnbindCompsAndEvents can still use.
    OnInternalDestroying();
}

void UIView::OnInternalDestroying() {
    ReleaseProxies();
    engine::GameObject::DetachAndDestroy(m_GameObject);
    m_GameObject = nullptr;
    m_RectTransform = nullptr;
    m_ViewBehaviour = nullptr;
    m_ViewId.clear();
    m_WidgetDict = nullptr;
}

// Runs after the scene object and the id are gone, so these hooks see a null gameObject() and an
// empty viewId().
void UIView::NotifyDestroyed() {
    OnInternalDestroyed();
    OnDestroyed();
}

// Also works on a half-built view: each field is tested before use, and child widgets are
// discarded in the same way, without destroy events or unbind hooks.
void UIView::Discard() {
    m_Destroyed = true;
    ReleaseProxies();
    if (m_WidgetDict) {
        for (auto& [id, widget] : *m_WidgetDict) widget->Discard();
        m_WidgetDict = nullptr;
    }
    // Creation may have failed before OnInternalCreating stored the game object; the behaviour
    // then still leads to it. If Create failed before binding anything, both are null.
    auto go = m_GameObject ? m_GameObject : (m_ViewBehaviour ? m_ViewBehaviour->gameObject() : nullptr);
    engine::GameObject::DetachAndDestroy(go);
    m_GameObject = nullptr;
    m_RectTransform = nullptr;
    m_ViewBehaviour = nullptr;
    m_ViewId.clear();
}

// During a normal Destroy the view is no longer alive and this returns. Otherwise the view stays
// alive by its flags and keeps its widgets until Destroy is called, but scheduler() and
// eventSubscriber() return null from here on.
void UIView::OnBehaviourDestroyed() {
    if (!isAlive()) return;
    ReleaseProxies();
}

// Reached from destruction, Discard and the loss of the behaviour, possibly more than once for a
// view; nulling each field turns a second call into a no-op. The timers are removed before the
// scheduler proxy is handed back.
void UIView::ReleaseProxies() {
    if (m_Scheduler) {
        m_Scheduler->RemoveAll();
        Scheduler::Proxy::Release(m_Scheduler);
        m_Scheduler = nullptr;
    }
    if (m_EventSubscriber) {
        m_EventSubscriber->UnsubscribeAll();
        m_EventSubscriber = nullptr;
    }
}

// ---- widgets

std::shared_ptr<engine::Transform> UIView::CurrentParentOf(const std::shared_ptr<UIWidgetBehaviour>& behaviour) {
    // Checked here because the parent is read from the behaviour before AddWidget gets a chance to
    // validate it.
    if (!engine::IsAlive(behaviour)) throw engine::ArgumentNullException("CreateWidget: no widget behaviour");
    return behaviour->transform()->parent();
}

std::shared_ptr<UIWidget> UIView::CreateWidget(const std::string& widgetId,
                                               const std::shared_ptr<engine::Transform>& parentTransform,
                                               const WidgetFactory& type, const std::string& templatePath) {
    // An empty factory is refused up front, since calling it would throw std::bad_function_call
    // without naming the widget.
    if (!type) throw engine::ArgumentNullException("CreateWidget \"" + widgetId + "\": no widget class");
    auto widget = type();
    if (!widget) throw engine::ArgumentNullException("CreateWidget \"" + widgetId + "\": the widget class made nothing");
    return AddWidget(std::move(widget), widgetId, parentTransform, &templatePath, nullptr);
}

// Common end of the CreateWidget forms. A non-null templatePath selects building from a template;
// otherwise widgetBehaviour is bound. The order is create, register, notify, and a failure at
// either hook stage discards the widget and rethrows.
std::shared_ptr<UIWidget> UIView::AddWidget(std::shared_ptr<UIWidget> widget, const std::string& widgetId,
                                            const std::shared_ptr<engine::Transform>& parentTransform,
                                            const std::string* templatePath,
                                            const std::shared_ptr<UIWidgetBehaviour>& widgetBehaviour) {
    if (!isAlive()) throw engine::InvalidOperationException("CreateWidget \"" + widgetId + "\": the view is not alive");
    // Refused before anything is built, so that a duplicate leaves no orphan widget behind.
    if (m_WidgetDict && m_WidgetDict->ContainsKey(widgetId))
        throw engine::DuplicateKeyException("UIView \"" + m_ViewId + "\" already has a widget \"" + widgetId + "\"");
    try {
        if (templatePath) widget->Create(widgetId, shared_from_this(), parentTransform, *templatePath);
        else widget->Create(widgetId, shared_from_this(), parentTransform, widgetBehaviour);
    } catch (...) {
        widget->Discard();
        throw;
    }
    // Registered only after Create succeeded, so the widget's own creating hooks can't find it in
    // the parent yet, while its created hooks can.
    if (!m_WidgetDict) m_WidgetDict = std::make_unique<WidgetDict>();
    m_WidgetDict->Add(widgetId, widget);
    try {
        widget->NotifyCreated();
    } catch (...) {
        // The map is tested again because a hook that ran in NotifyCreated may have destroyed the
        // parent's widgets and dropped the map.
        if (m_WidgetDict) m_WidgetDict->Remove(widgetId);
        widget->Discard();
        throw;
    }
    return widget;
}

void UIView::DestroyWidget(const std::string& widgetId) {
    std::shared_ptr<UIWidget>* found = m_WidgetDict ? m_WidgetDict->Find(widgetId) : nullptr;
    if (!found) throw engine::KeyNotFoundException("UIView \"" + m_ViewId + "\" has no widget \"" + widgetId + "\"");
    // Copies the pointer before the removal, since `found` points into the map and the map may
    // hold the last reference.
    auto widget = *found;
    // Taken out before the hooks run, so they no longer find the widget by id, and a nested
    // DestroyWidget for the same id throws instead of destroying it twice.
    m_WidgetDict->Remove(widgetId);
    widget->Destroy();
    widget->NotifyDestroyed();
}

void UIView::DestroyWidgets(const WidgetFilter& filterFunc) {
    if (!m_WidgetDict) return;
    // The ids are collected first because DestroyWidget changes the map, which must not happen
    // while iterating over it. Each id is checked again later, as the hooks of one widget may have
    // destroyed another.
    std::vector<std::string> ids;
    for (const auto& [id, widget] : *m_WidgetDict)
        if (filterFunc(widget)) ids.push_back(id);
    for (const auto& id : ids)
        if (m_WidgetDict && m_WidgetDict->ContainsKey(id)) DestroyWidget(id);
}

// Uses the same collect-then-recheck scheme as DestroyWidgets. An already empty map is left in
// place by the early return.
void UIView::DestroyAllWidgets() {
    if (!m_WidgetDict || m_WidgetDict->empty()) return;
    std::vector<std::string> ids;
    for (const auto& [id, widget] : *m_WidgetDict) ids.push_back(id);
    for (const auto& id : ids)
        if (m_WidgetDict && m_WidgetDict->ContainsKey(id)) DestroyWidget(id);
    m_WidgetDict = nullptr;
}

std::shared_ptr<UIWidget> UIView::GetWidget(const std::string& widgetId) const {
    const std::shared_ptr<UIWidget>* found = m_WidgetDict ? m_WidgetDict->Find(widgetId) : nullptr;
    if (!found) throw engine::KeyNotFoundException("UIView \"" + m_ViewId + "\" has no widget \"" + widgetId + "\"");
    return *found;
}

// Tests each widget without stopping at the first match, so with a, b and c in the map and a and c
// passing, c is returned.
std::shared_ptr<UIWidget> UIView::GetWidget(const WidgetFilter& findFunc) const {
    std::shared_ptr<UIWidget> last;
    if (!m_WidgetDict) return last;
    for (const auto& [id, widget] : *m_WidgetDict)
        if (findFunc(widget)) last = widget;
    return last;
}

bool UIView::ExistWidget(const std::string& widgetId) const {
    return m_WidgetDict && m_WidgetDict->ContainsKey(widgetId);
}

std::vector<std::shared_ptr<UIWidget>> UIView::FilterWidgets(const WidgetFilter& filterFunc) const {
    std::vector<std::shared_ptr<UIWidget>> out;
    if (!m_WidgetDict) return out;
    for (const auto& [id, widget] : *m_WidgetDict)
        if (filterFunc(widget)) out.push_back(widget);
    return out;
}

// ---- lookups

int32_t UIView::FindWidgetView(const std::vector<std::string>& widgetIds, std::shared_ptr<UIView>& view) const {
    // Descends one map per id: {"a", "b"} looks up a in this view's map, then b in a's map. The
    // output is assigned only after the whole path resolved, so it stays null on failure.
    view = nullptr;
    if (widgetIds.empty()) return FindWidgetErrorCode::WIDGETS_ID_IS_NULL_OR_EMPTY;
    const UIView* current = this;
    std::shared_ptr<UIWidget> found;
    for (const auto& id : widgetIds) {
        // A view without a map reports that it has no children at all. After DestroyWidget removed
        // the last child the empty map remains, and the next check reports the missing id instead.
        if (!current->m_WidgetDict) return FindWidgetErrorCode::NOT_EXIST_ANY_CHILD_WIDGET;
        const std::shared_ptr<UIWidget>* next = current->m_WidgetDict->Find(id);
        if (!next) return FindWidgetErrorCode::NOT_EXIST_THIS_CHILD_WIDGET;
        found = *next;
        current = found.get();
    }
    view = found;
    return FindWidgetErrorCode::OK;
}

int32_t UIView::FindWidgetByIds(const std::vector<std::string>& widgetIds, std::shared_ptr<UIWidget>& widget) const {
    std::shared_ptr<UIView> view;
    int32_t code = FindWidgetView(widgetIds, view);
    // The static cast is valid because FindWidgetView yields either null or an entry of a widget
    // map.
    widget = std::static_pointer_cast<UIWidget>(view);
    return code;
}

int32_t UIView::FindComponentMember(const std::string& compDefine, std::shared_ptr<engine::Component>& value) const {
    value = nullptr;
    if (compDefine.empty()) return FindCompErrorCode::COMP_DEFINE_IS_NULL_OR_EMPTY;
    auto it = m_ComponentMembers.find(compDefine);
    if (it == m_ComponentMembers.end()) return FindCompErrorCode::NOT_EXIST_THIS_COMPONENT;
    // Calls the registered reader, which fetches the member's present value, so a component
    // assigned after registration is found as well.
    value = it->second();
    // A member that is null or whose component was destroyed gives the same code as a component of
    // the wrong type.
    if (!engine::IsAlive(value)) {
        value = nullptr;
        return FindCompErrorCode::ERROR_CAST_TYPE;
    }
    return FindCompErrorCode::OK;
}

// "a/b" finds the slash at 1, stores "a", restarts at 2 and stores "b". "a//b" gives "a", "" and
// "b", and a trailing slash adds an empty last piece.
std::vector<std::string> UIView::SplitPath(const std::string& path) {
    std::vector<std::string> pieces;
    if (path.empty()) return pieces;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        pieces.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return pieces;
}

// ---- control events

bool UIView::TakeClickOfThisFrame() {
    // The frame number is shared by the buttons of the view: if two of them are clicked in frame
    // 120, the first stores 120 and the second is refused. Child widgets keep their own number.
    const auto frame = static_cast<int32_t>(engine::Time::frameCount());
    if (frame == m_LastFrame) return false;
    m_LastFrame = frame;
    return true;
}

namespace {

// A listener that reaches the view only while it is alive: a control that
// outlives its view (left bound, or outside the view's object) calls nothing.
template <class... Args, class F>
engine::Action<Args...> WhileAlive(const std::shared_ptr<UIView>& view, F call) {
    // Held weakly because the control stores the listener; a strong pointer would form a cycle
    // with a view that keeps its control in a member.
    std::weak_ptr<UIView> weak = view;
    return engine::Action<Args...>([weak, call](Args... args) {
        // The lock keeps the view object in memory until the call returns, even when the hook
        // destroys the view. Being alive is checked once, before the call.
        auto v = weak.lock();
        if (v && v->isAlive()) call(*v, args...);
    });
}

// Lets a listener refer to its own control without owning it; a strong capture would make the
// control keep itself alive.
template <class C>
std::weak_ptr<C> Weak(const std::shared_ptr<C>& c) { return c; }

} // namespace

void UIView::BindEvent(const std::shared_ptr<engine::Button>& button) {
    if (!button) throw engine::ArgumentNullException("BindEvent: no button");
    auto weak = Weak(button);
    button->onClick().AddListener(WhileAlive<>(shared_from_this(), [weak](UIView& v) {
        auto b = weak.lock();
        // The button is tested first, so an expired one does not use up the view's click for this
        // frame.
        if (!b || !v.TakeClickOfThisFrame()) return;
        onButtonClickedGlobalEvent.Raise(b);
        v.OnClicked(b);
    }));
}

// Global listeners hear of the change before the view's own hook, as with buttons, but value
// changes have no limit per frame.
void UIView::BindEvent(const std::shared_ptr<engine::Toggle>& toggle) {
    if (!toggle) throw engine::ArgumentNullException("BindEvent: no toggle");
    auto weak = Weak(toggle);
    toggle->onValueChanged().AddListener(WhileAlive<bool>(shared_from_this(), [weak](UIView& v, bool value) {
        auto t = weak.lock();
        onToggleValueChangedGlobalEvent.Raise(t, value);
        v.OnValueChanged(t, value);
    }));
}

void UIView::BindEvent(const std::shared_ptr<engine::Dropdown>& dropdown) {
    if (!dropdown) throw engine::ArgumentNullException("BindEvent: no dropdown");
    auto weak = Weak(dropdown);
    dropdown->onValueChanged().AddListener(WhileAlive<int>(shared_from_this(), [weak](UIView& v, int value) {
        auto d = weak.lock();
        onDropdownValueChangedGlobalEvent.Raise(d, value);
        v.OnValueChanged(d, static_cast<int32_t>(value));
    }));
}

void UIView::BindEvent(const std::shared_ptr<engine::RichDropdown>& dropdown) {
    if (!dropdown) throw engine::ArgumentNullException("BindEvent: no dropdown");
    auto weak = Weak(dropdown);
    dropdown->onValueChanged().AddListener(WhileAlive<int>(shared_from_this(), [weak](UIView& v, int value) {
        auto d = weak.lock();
        // Rich dropdowns have their own global list, so listeners of the plain dropdown event are
        // not told about them.
        onTMPDropdownValueChangedGlobalEvent.Raise(d, value);
        v.OnValueChanged(d, static_cast<int32_t>(value));
    }));
}

namespace {
// The control kinds without a global event: the listener calls the hook only.
template <class C, class Value>
void BindHookOnly(const std::shared_ptr<UIView>& view, const std::shared_ptr<C>& control,
                  void (*hook)(UIView&, const std::shared_ptr<C>&, Value)) {
    // The hook comes in as a function pointer because OnValueChanged is protected: this free
    // function can't call it, while a lambda written inside a UIView member can.
    if (!control) throw engine::ArgumentNullException("BindEvent: no control");
    auto weak = Weak(control);
    control->onValueChanged().AddListener(WhileAlive<Value>(view, [weak, hook](UIView& v, Value value) {
        if (auto c = weak.lock()) hook(v, c, value);
    }));
}
} // namespace

void UIView::BindEvent(const std::shared_ptr<engine::InputField>& inputField) {
    // The template arguments are spelled out because a lambda does not match the function pointer
    // parameter during deduction; with Value fixed, it converts.
    BindHookOnly<engine::InputField, std::string>(shared_from_this(), inputField,
        [](UIView& v, const std::shared_ptr<engine::InputField>& c, std::string value) { v.OnValueChanged(c, value); });
}
void UIView::BindEvent(const std::shared_ptr<engine::RichInputField>& inputField) {
    BindHookOnly<engine::RichInputField, std::string>(shared_from_this(), inputField,
        [](UIView& v, const std::shared_ptr<engine::RichInputField>& c, std::string value) { v.OnValueChanged(c, value); });
}
void UIView::BindEvent(const std::shared_ptr<engine::Slider>& slider) {
    BindHookOnly<engine::Slider, float>(shared_from_this(), slider,
        [](UIView& v, const std::shared_ptr<engine::Slider>& c, float value) { v.OnValueChanged(c, value); });
}
void UIView::BindEvent(const std::shared_ptr<engine::Scrollbar>& scrollbar) {
    BindHookOnly<engine::Scrollbar, float>(shared_from_this(), scrollbar,
        [](UIView& v, const std::shared_ptr<engine::Scrollbar>& c, float value) { v.OnValueChanged(c, value); });
}
void UIView::BindEvent(const std::shared_ptr<engine::ScrollRect>& scrollRect) {
    BindHookOnly<engine::ScrollRect, engine::Vector2>(shared_from_this(), scrollRect,
        [](UIView& v, const std::shared_ptr<engine::ScrollRect>& c, engine::Vector2 value) { v.OnValueChanged(c, value); });
}

// Null is accepted here and in the overloads below, unlike in BindEvent, so OnUnbindCompsAndEvents
// can pass members that were never assigned.
void UIView::UnbindEvent(const std::shared_ptr<engine::Button>& button) { if (button) button->onClick().RemoveAllListeners(); }
void UIView::UnbindEvent(const std::shared_ptr<engine::Toggle>& toggle) { if (toggle) toggle->onValueChanged().RemoveAllListeners(); }
void UIView::UnbindEvent(const std::shared_ptr<engine::Dropdown>& dropdown) { if (dropdown) dropdown->onValueChanged().RemoveAllListeners(); }
void UIView::UnbindEvent(const std::shared_ptr<engine::InputField>& inputField) { if (inputField) inputField->onValueChanged().RemoveAllListeners(); }
void UIView::UnbindEvent(const std::shared_ptr<engine::Slider>& slider) { if (slider) slider->onValueChanged().RemoveAllListeners(); }
void UIView::UnbindEvent(const std::shared_ptr<engine::Scrollbar>& scrollbar) { if (scrollbar) scrollbar->onValueChanged().RemoveAllListeners(); }
void UIView::UnbindEvent(const std::shared_ptr<engine::ScrollRect>& scrollRect) { if (scrollRect) scrollRect->onValueChanged().RemoveAllListeners(); }
void UIView::UnbindEvent(const std::shared_ptr<engine::RichDropdown>& dropdown) { if (dropdown) dropdown->onValueChanged().RemoveAllListeners(); }
void UIView::UnbindEvent(const std::shared_ptr<engine::RichInputField>& inputField) { if (inputField) inputField->onValueChanged().RemoveAllListeners(); }

} // namespace vela
