#include "framework/verupdate/VersionedResManifestTxt.h"

#include "engine/core/Errors.h"

namespace vela {

// Called with the class name because a constructor does not dispatch to a derived override.
VersionedResManifestTxt::VersionedResManifestTxt() { VersionedResManifestTxt::OnInit(); }

void VersionedResManifestTxt::OnInit() {
    m_Summary = std::make_shared<VersionedResSummary>();
    m_ResList = std::make_shared<ResList>();
}

// validLineNum counts from 1; every later line becomes a resource entry.
std::shared_ptr<VersionedResManifestItem> VersionedResManifestTxt::OnCreateLinItem(int32_t validLineNum) {
    if (validLineNum == 1) return std::make_shared<VersionedResSummary>();
    return std::make_shared<VersionedRes>();
}

void VersionedResManifestTxt::OnPostReadLineItem(std::shared_ptr<VersionedResManifestItem> item) {
    if (auto summary = std::dynamic_pointer_cast<VersionedResSummary>(item)) {
        m_Summary = std::move(summary);
    } else if (auto res = std::dynamic_pointer_cast<VersionedRes>(item)) {
        m_ResList->push_back(std::move(res));
    } else {
        throw engine::InvalidOperationException("a version manifest holds only its summary and resource entries");
    }
}

std::vector<std::shared_ptr<VersionedResManifestItem>> VersionedResManifestTxt::OnWriteLineItems() {
    std::vector<std::shared_ptr<VersionedResManifestItem>> items;
    items.reserve(1 + m_ResList->size());
    // Must stay ahead of the entries, since reading tells the summary by its position alone.
    items.push_back(m_Summary);
    items.insert(items.end(), m_ResList->begin(), m_ResList->end());
    return items;
}

} // namespace vela
