#pragma once
// PreferredSizeFitter: sizes its rectangle to its preferred size along one
// axis and carries the change through nested fitters: first down to the
// deepest fitters below it, then up through the fitters of its ancestors.
// Each fit rebuilds the layout at once, so sizes can be read right after.
//
//   message->SetText(text);
//   vela::PreferredSizeFitter::SetPreferredVertical(message->rectTransform());
//
// The descent goes only through children that carry an active and enabled
// fitter; the ascent stops at the first ancestor without one.
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBehaviour.h"

#include <memory>

namespace vela {

class PreferredSizeFitter : public engine::UIBehaviour {
public:
    using Axis = engine::RectTransform::Axis;

    // Fits the fitters below this one (deepest first), then this one, then
    // the fitters above it; each exactly once.
    void SetPreferredHorizontal() { SetPreferredSize(Axis::Horizontal); }
    void SetPreferredVertical() { SetPreferredSize(Axis::Vertical); }
    void SetPreferredSize(Axis axis);

    // From the shallowest active fitter in the subtree of `rectTransform`
    // (itself included); nothing when the subtree has none.
    static void SetPreferredHorizontal(const std::shared_ptr<engine::RectTransform>& rectTransform) {
        SetPreferredSize(rectTransform, Axis::Horizontal);
    }
    static void SetPreferredVertical(const std::shared_ptr<engine::RectTransform>& rectTransform) {
        SetPreferredSize(rectTransform, Axis::Vertical);
    }
    static void SetPreferredSize(const std::shared_ptr<engine::RectTransform>& rectTransform, Axis axis);

    // Down: the children's fitters (in child order, each with its own
    // descent), then this one unless it is `except`.
    void SetPreferredSize_FromLeaf(Axis axis, const PreferredSizeFitter* except);
    // Up: this fitter unless it is `except`, then the parent's fitter, and so
    // on while the parent's fitter is active and enabled.
    void SetPreferredSize_ToRoot(Axis axis, const PreferredSizeFitter* except);
    // Rebuilds the layout of this rectangle and its subtree, then sets its
    // size along `axis` to the preferred size, keeping its anchors.
    void SetPreferredSize_Self(Axis axis);

private:
    static bool IsActiveFitter(const std::shared_ptr<PreferredSizeFitter>& fitter);
};

} // namespace vela
