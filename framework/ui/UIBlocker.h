#pragma once
// UIBlocker: a panel's background. A full-size coloured rectangle on its own
// scene object "#UIBlocker#", the first child of the panel, so it lies under
// the panel's content and over everything drawn before the panel. Unless it
// passes clicks through, it keeps them from the panels below and turns a
// click on it into the panel's reaction (UIPanel::TrySetBackground).
#include "framework/core/EmptyBehaviour.h"

#include "engine/core/Delegate.h"
#include "engine/core/Math.h"

#include <memory>

namespace engine {
class Button;
class RawImage;
class RectTransform;
class Texture2D;
class Transform;
} // namespace engine

namespace vela {

class UIBlocker : public EmptyBehaviour {
public:
    static constexpr const char* kObjectName = "#UIBlocker#";

    UIBlocker() = default;
    // A new, inactive blocker on its own scene object.
    static std::shared_ptr<UIBlocker> Create();

    // Shows the blocker under `parent`, covering it, with that texture and
    // colour. With `passThrough` clicks reach what lies below; otherwise they
    // stop here and call `onClick` when one is given.
    void Bind(const std::shared_ptr<engine::Transform>& parent, const std::shared_ptr<engine::Texture2D>& texture,
              engine::Color color, bool passThrough, const engine::Action<>& onClick);
    // Drops the click listeners and hides the blocker.
    void Unbind();

    const std::shared_ptr<engine::RawImage>& rawImage() const { return m_RawImage; }
    const std::shared_ptr<engine::Button>& button() const { return m_Btn; }

protected:
    void Awake() override;

private:
    std::shared_ptr<engine::RectTransform> m_RectTrransform;
    std::shared_ptr<engine::RawImage> m_RawImage;
    std::shared_ptr<engine::Button> m_Btn;
};

} // namespace vela
