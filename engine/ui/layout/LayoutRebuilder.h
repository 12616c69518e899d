#pragma once
// Rebuilds the layout of one layout root: its subtree's layout elements are
// calculated (children first) and its controllers applied (parents first),
// horizontally, then vertically.
//
// MarkLayoutForRebuild(rect) finds the layout root of a changed rectangle -
// the topmost of its unbroken chain of ancestors that carry an enabled layout
// group, or the rectangle itself when it carries a controller - and queues
// it for the next canvas update. ForceRebuildLayoutImmediate rebuilds a
// rectangle and its subtree at once, so sizes can be read right after.
#include "engine/ui/CanvasUpdateRegistry.h"

#include <memory>

namespace engine {

class RectTransform;

class LayoutRebuilder : public ICanvasElement {
public:
    explicit LayoutRebuilder(std::shared_ptr<RectTransform> root);

    static void MarkLayoutForRebuild(const std::shared_ptr<RectTransform>& rect);
    static void ForceRebuildLayoutImmediate(const std::shared_ptr<RectTransform>& layoutRoot);

    void Rebuild(CanvasUpdate executing) override;
    std::shared_ptr<Transform> ElementTransform() const override;
    bool IsElementDestroyed() const override;
    const void* ElementKey() const override { return m_keyRoot; }

private:
    std::weak_ptr<RectTransform> m_root;
    const void* m_keyRoot;
};

} // namespace engine
