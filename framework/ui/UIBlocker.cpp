/*
 * Builds a hidden, clickable rectangle and lends it to a panel at a time. Awake creates the
 * components that Bind relies on; Bind attaches and configures them, and Unbind hides the object
 * but leaves it under its parent, ready for another Bind.
 */
#include "framework/ui/UIBlocker.h"

#include "framework/ui/CoverParent.h"

#include "engine/assets/Texture2D.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/controls/Button.h"

namespace vela {

std::shared_ptr<UIBlocker> UIBlocker::Create() {
    return EmptyBehaviour::Create<UIBlocker>(kObjectName, false);
}

void UIBlocker::Awake() {
    auto go = gameObject();
    m_RectTrransform = go->AddComponent<engine::RectTransform>();
    m_RawImage = go->AddComponent<engine::RawImage>();
    m_Btn = go->AddComponent<engine::Button>();
    m_RawImage->SetColor(engine::Color{0, 0, 0, 0});
    // Without a transition the button does not tint the background when hovered or pressed.
    m_Btn->SetTransition(engine::Selectable::Transition::None);
    go->SetActive(false);
}

void UIBlocker::Bind(const std::shared_ptr<engine::Transform>& parent, const std::shared_ptr<engine::Texture2D>& texture,
                     engine::Color color, bool passThrough, const engine::Action<>& onClick) {
    auto go = gameObject();
    go->SetActive(true);
    m_RectTrransform->SetParent(parent, false);
    m_RectTrransform->SetAsFirstSibling();
    CoverParent(*m_RectTrransform);
    m_RawImage->SetTexture(texture);
    m_RawImage->SetColor(color);
    m_RawImage->SetRaycastTarget(!passThrough);
    // Listeners from an earlier Bind must go first, or one click would also run the previous
    // reaction. With pass-through, `onClick` is ignored.
    m_Btn->onClick().RemoveAllListeners();
    if (!passThrough && onClick) m_Btn->onClick().AddListener(onClick);
}

void UIBlocker::Unbind() {
    if (m_Btn) m_Btn->onClick().RemoveAllListeners();
    if (auto go = gameObject()) go->SetActive(false);
}

} // namespace vela
