#pragma once
// The version manifest ("VersionedResManifest.txt"): a summary line, then one
// line per resource file. The first valid line is always the summary. After
// Init or a read the summary is never null (an empty summary when the file had
// no valid line).
#include "framework/core/LinesTxt.h"
#include "framework/verupdate/VersionedRes.h"
#include "framework/verupdate/VersionedResManifestItem.h"
#include "framework/verupdate/VersionedResSummary.h"

#include <memory>
#include <vector>

namespace vela {

class VersionedResManifestTxt : public LinesTxt<VersionedResManifestItem> {
public:
    using ResList = std::vector<std::shared_ptr<VersionedRes>>;

    VersionedResManifestTxt();

    const std::shared_ptr<VersionedResSummary>& GetSummary() const { return m_Summary; }
    // The live list, in file order.
    const std::shared_ptr<ResList>& GetResList() const { return m_ResList; }

protected:
    void OnInit() override;
    std::shared_ptr<VersionedResManifestItem> OnCreateLinItem(int32_t validLineNum) override;
    void OnPostReadLineItem(std::shared_ptr<VersionedResManifestItem> item) override;
    std::vector<std::shared_ptr<VersionedResManifestItem>> OnWriteLineItems() override;

private:
    std::shared_ptr<VersionedResSummary> m_Summary;
    std::shared_ptr<ResList> m_ResList;
};

} // namespace vela
