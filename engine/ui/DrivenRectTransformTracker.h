#pragma once
// Records which properties of which rectangles a layout component controls,
// so that they read as driven (RectTransform::drivenProperties) until the
// driver clears its tracker. Layout groups and list views use one each.
#include "engine/ui/RectTransform.h"

#include <memory>
#include <vector>

namespace engine {

class DrivenRectTransformTracker {
public:
    DrivenRectTransformTracker() = default;
    DrivenRectTransformTracker(const DrivenRectTransformTracker&) = delete;
    DrivenRectTransformTracker& operator=(const DrivenRectTransformTracker&) = delete;
    ~DrivenRectTransformTracker() { Clear(); }

    void Add(const std::shared_ptr<RectTransform>& rect, uint32_t properties);
    // Releases every property this tracker drives.
    void Clear();
    std::size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        std::weak_ptr<RectTransform> rect;
        uint32_t properties;
    };
    std::vector<Entry> m_entries;
};

} // namespace engine
