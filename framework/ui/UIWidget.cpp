/*
 * Ties a view to its parent view through a weak link, which is set for creation, followed upwards
 * to find the panel and dropped during destruction.
 */
#include "framework/ui/UIWidget.h"

#include "framework/ui/UIPanel.h"

#include "engine/core/Errors.h"

namespace vela {

void UIWidget::Create(const std::string& widgetId, const std::shared_ptr<UIView>& parentView,
                      const std::shared_ptr<engine::Transform>& parentTransform, const std::string& templatePath) {
    // Set before the base creation so that hooks run by it can already use parentView and
    // GetRootPanel.
    m_ParentView = parentView;
    UIView::Create(widgetId, parentTransform, templatePath);
}

void UIWidget::Create(const std::string& widgetId, const std::shared_ptr<UIView>& parentView,
                      const std::shared_ptr<engine::Transform>& parentTransform,
                      const std::shared_ptr<UIWidgetBehaviour>& widgetBehaviour) {
    m_ParentView = parentView;
    UIView::Create(widgetId, parentTransform, widgetBehaviour);
}

void UIWidget::DestroySelf() {
    auto parent = parentView();
    // This also happens once destruction has passed OnInternalDestroying, which clears the link.
    if (!parent) throw engine::InvalidOperationException("UIWidget \"" + widgetId() + "\" has no parent view");
    parent->DestroyWidget(widgetId());
}

std::shared_ptr<UIPanel> UIWidget::GetRootPanel() const {
    for (auto view = parentView(); view;) {
        if (auto panel = std::dynamic_pointer_cast<UIPanel>(view)) return panel;
        auto widget = std::dynamic_pointer_cast<UIWidget>(view);
        view = widget ? widget->parentView() : nullptr;
    }
    return nullptr;
}

void UIWidget::OnInternalDestroying() {
    // OnDestroying and OnUnbindCompsAndEvents have run by now and could still reach the parent;
    // OnInternalDestroyed and OnDestroyed can't.
    m_ParentView.reset();
    UIView::OnInternalDestroying();
}

} // namespace vela
