#pragma once
// UIWidget: a view inside another view (a panel or a widget), made by the
// parent's CreateWidget and destroyed with it or by DestroyWidget. Widgets
// form a tree below a panel; GetRootPanel finds that panel.
#include "framework/ui/UIView.h"

#include <memory>
#include <string>

namespace vela {

class UIPanel;

class UIWidget : public UIView {
public:
    std::shared_ptr<UIView> parentView() const { return m_ParentView.lock(); }
    const std::string& widgetId() const { return viewId(); }
    std::shared_ptr<UIWidgetBehaviour> widgetBehaviour() const {
        return std::dynamic_pointer_cast<UIWidgetBehaviour>(viewBehaviour());
    }

    // Framework: sets parentView, then creates the view.
    void Create(const std::string& widgetId, const std::shared_ptr<UIView>& parentView,
                const std::shared_ptr<engine::Transform>& parentTransform, const std::string& templatePath);
    void Create(const std::string& widgetId, const std::shared_ptr<UIView>& parentView,
                const std::shared_ptr<engine::Transform>& parentTransform,
                const std::shared_ptr<UIWidgetBehaviour>& widgetBehaviour);

    // DestroyWidget(widgetId) of the parent view.
    void DestroySelf();
    // The first panel up the parent views; null when the chain ends first.
    std::shared_ptr<UIPanel> GetRootPanel() const;

    template <class T>
    std::shared_ptr<T> GetComponentByName(const std::string& name) const { return UIView::GetComponentByName<T>(name); }

protected:
    void OnInternalDestroying() override;

private:
    using UIView::Create;
    std::weak_ptr<UIView> m_ParentView;
};

} // namespace vela
