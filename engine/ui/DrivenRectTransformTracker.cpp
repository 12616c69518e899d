/*
 * Sets driven bits on rectangles and remembers them through weak pointers, so that Clear can take
 * the bits back from rectangles that still exist.
 */
#include "engine/ui/DrivenRectTransformTracker.h"

namespace engine {

void DrivenRectTransformTracker::Add(const std::shared_ptr<RectTransform>& rect, uint32_t properties) {
    if (!rect) return;
    rect->m_driven |= properties;
    m_entries.push_back({rect, properties});
}

void DrivenRectTransformTracker::Clear() {
    for (auto& e : m_entries)
        if (auto rect = e.rect.lock()) rect->m_driven &= ~e.properties;
    m_entries.clear();
}

} // namespace engine
