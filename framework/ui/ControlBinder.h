#pragma once
// ControlBinder: binds a view's controls to handlers, one typed line each: no
// component member, no UnbindEvent, no pointer comparison in OnClicked. A view
// class keeps one binder as a member; its bindings go with it, and a handler
// runs only while the view is alive, as the hooks of UIView::BindEvent do.
//
//   class UIPanelHello : public vela::UIPanel {
//       vela::ControlBinder m_Controls{*this};
//       void OnBindCompsAndEvents() override {
//           m_Controls.OnClick("BtnClose", [this] { CloseSelf(nullptr); });
//           m_Controls.OnValueChanged<engine::Slider>("Volume", [this](float v) { SetVolume(v); });
//       }
//   };
//
// A name is that of an element of the view's saved list (m_OpElementList, as
// GetComponentByName finds it). An element that is missing, or has no control
// of the type asked for, throws engine::KeyNotFoundException naming the view
// class and the element, which ends the view's creation with that line.
// Clicks through one binder are limited to one per frame, like a view's own
// (the two limits are apart: a view that mixes BindEvent and a binder may take
// one click through each in a frame). The binder raises none of UIView's global
// events, which only a view raises: a control whose clicks those must see is
// bound with BindEvent and its On* hook, which stay as they are.
#include "framework/ui/UIView.h"

#include "engine/core/Errors.h"
#include "engine/ui/controls/Button.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace vela {

class ControlBinder {
public:
    // `view` is the view the binder is a member of.
    explicit ControlBinder(UIView& view);
    // Takes every listener it added off the controls that are still there.
    ~ControlBinder();
    ControlBinder(const ControlBinder&) = delete;
    ControlBinder& operator=(const ControlBinder&) = delete;

    // `handler` runs on a click of the element's button.
    void OnClick(const std::string& element, std::function<void()> handler);
    void OnClick(const std::shared_ptr<engine::Button>& button, std::function<void()> handler);

    // `handler` gets the new value of the element's control of type C (a
    // Toggle's bool, a Slider's float, a Dropdown's index, an InputField's text...).
    template <class C, class F>
    void OnValueChanged(const std::string& element, F handler) {
        OnValueChanged(Require<C>(element), std::move(handler));
    }
    template <class C, class F>
    void OnValueChanged(const std::shared_ptr<C>& control, F handler);

    // Takes every listener off now (the destructor does it too).
    void Clear();
    // The bindings made and not cleared.
    size_t count() const { return m_Unbinds.size(); }

private:
    // Whether a listener may call its handler: the binder is there and its view alive.
    struct Token {
        ControlBinder* binder;
    };

    template <class C>
    std::shared_ptr<C> Require(const std::string& element) const {
        const auto& behaviour = m_View.viewBehaviour();
        std::shared_ptr<C> control = behaviour ? behaviour->GetComponentByName<C>(element) : nullptr;
        if (!control) throw engine::KeyNotFoundException(MissingElement(element, typeid(C)));
        return control;
    }
    std::string MissingElement(const std::string& element, const std::type_info& type) const;
    void Unbound(const std::string& what) const;
    bool TakeClickOfThisFrame();
    bool viewAlive() const { return m_View.isAlive(); }

    UIView& m_View;
    std::shared_ptr<Token> m_Token;
    std::vector<std::function<void()>> m_Unbinds; // each takes one listener off its control
    int64_t m_LastClickFrame = -1;
};

template <class C, class F>
void ControlBinder::OnValueChanged(const std::shared_ptr<C>& control, F handler) {
    if (!control) Unbound("a value change");
    using Event = std::remove_reference_t<decltype(control->onValueChanged())>;
    using Listener = typename Event::Listener;
    std::weak_ptr<Token> token = m_Token;
    std::weak_ptr<C> weakControl = control;
    auto call = [token, weakControl, handler = std::move(handler)](auto value) {
        auto t = token.lock();
        auto c = weakControl.lock();
        if (!t || !c || !t->binder->viewAlive()) return;
        handler(value);
    };
    Listener listener(std::move(call));
    control->onValueChanged().AddListener(listener);
    m_Unbinds.push_back([weakControl, listener] {
        if (auto c = weakControl.lock()) c->onValueChanged().RemoveListener(listener);
    });
}

} // namespace vela
