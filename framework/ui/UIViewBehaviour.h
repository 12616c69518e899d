#pragma once
// The component on a view's scene object: it keeps, saved with the view's
// template, the list of objects and components that the view's code needs
// (m_OpElementList), knows the view bound to it, and reports its own
// enable, start, disable and destroy. Panels carry a UIPanelBehaviour,
// widgets a UIWidgetBehaviour.
#include "framework/ui/CallbackList.h"
#include "framework/ui/UIOpElement.h"

#include "engine/core/Behaviour.h"

#include <memory>
#include <string>
#include <vector>

namespace vela {

class UIView;

class UIViewBehaviour : public engine::Behaviour {
public:
    const std::vector<UIOpElement>& opElementList() const { return m_OpElementList; }
    std::vector<UIOpElement>& opElementList() { return m_OpElementList; }

    // The bound view; null before SetUIView and after the component is destroyed.
    std::shared_ptr<UIView> uiView() const { return m_UIView.lock(); }
    void SetUIView(const std::shared_ptr<UIView>& view) { m_UIView = view; }

    bool HasSavedObject(const std::shared_ptr<engine::GameObject>& go) const;
    bool HasSavedComponent(const std::shared_ptr<engine::GameObject>& go,
                           const std::shared_ptr<engine::Component>& comp) const;
    // By position; ArgumentOutOfRangeException outside the lists.
    const std::shared_ptr<engine::GameObject>& GetObjectByIndex(int index) const;
    const std::shared_ptr<engine::Component>& GetComponentByIndexs(int index, int index2) const;
    // The T of the first element whose target is named exactly `name` (only
    // the targets are searched, not their children); null when none matches
    // or the matching object has no T.
    template <class T>
    std::shared_ptr<T> GetComponentByName(const std::string& name) const {
        for (const auto& element : m_OpElementList)
            if (element.target() && element.target()->name() == name) return element.target()->GetComponent<T>();
        return nullptr;
    }

    CallbackList<UIViewBehaviour> onEnable;
    CallbackList<UIViewBehaviour> onStart;
    CallbackList<UIViewBehaviour> onDisable;
    CallbackList<UIViewBehaviour> onDestroy;

protected:
    UIViewBehaviour() = default;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    const UIOpElement& ElementAt(int index) const;

    std::vector<UIOpElement> m_OpElementList;
    std::weak_ptr<UIView> m_UIView;
};

// The behaviour of a widget's scene object; it adds nothing.
class UIWidgetBehaviour : public UIViewBehaviour {
public:
    UIWidgetBehaviour() = default;
};

} // namespace vela
