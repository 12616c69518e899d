/*
 * Resolves one size of a rectangle from the layout elements on its object. Every getter passes
 * GetLayoutProperty a function that reads one value, and the axis versions only choose between
 * width and height. Nothing is cached, so a result reflects what the elements report at the time
 * of the call.
 */
#include "engine/ui/layout/LayoutUtility.h"

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/ui/layout/ILayoutElement.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <climits>

namespace engine {

namespace {

// Priorities 0, 1, 1 and 2 reporting 100, 50, 80 and -1 give 80: the -1 is skipped, and priority 1
// replaces the 100 although its values are smaller. An object that is gone gives 0, not the
// default.
template <class F>
float GetLayoutProperty(const RectTransform& rect, F&& property, float defaultValue) {
    auto go = rect.gameObject();
    if (!go) return 0;
    float value = defaultValue;
    int maxPriority = INT_MIN;
    for (auto& c : go->components()) {
        if (!c->IsAlive()) continue;
        auto* element = dynamic_cast<ILayoutElement*>(c.get());
        if (!element) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !b->isActiveAndEnabled()) continue;
        int priority = element->layoutPriority();
        if (priority < maxPriority) continue;
        float prop = property(*element);
        // Skipped before maxPriority is raised, so an element without a preference does not hide
        // those of lower priority.
        if (prop < 0) continue;
        if (priority > maxPriority) {
            value = prop;
            maxPriority = priority;
        } else if (prop > value) {
            value = prop;
        }
    }
    return value;
}

} // namespace

float LayoutUtility::GetMinWidth(const RectTransform& rect) {
    return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0);
}

// Minimum and preferred are resolved separately and may come from different components; a minimum
// of 120 with a preferred 80 gives 120.
float LayoutUtility::GetPreferredWidth(const RectTransform& rect) {
    return std::max(GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0),
                    GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0));
}

float LayoutUtility::GetFlexibleWidth(const RectTransform& rect) {
    return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0);
}

float LayoutUtility::GetMinHeight(const RectTransform& rect) {
    return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredHeight(const RectTransform& rect) {
    return std::max(GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0),
                    GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0));
}

float LayoutUtility::GetFlexibleHeight(const RectTransform& rect) {
    return GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0);
}

// Any axis other than 0 is read as vertical.
float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return axis == 0 ? GetMinWidth(rect) : GetMinHeight(rect);
}

float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    return axis == 0 ? GetPreferredWidth(rect) : GetPreferredHeight(rect);
}

float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return axis == 0 ? GetFlexibleWidth(rect) : GetFlexibleHeight(rect);
}

} // namespace engine
