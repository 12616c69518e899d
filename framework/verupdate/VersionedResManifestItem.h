#pragma once
// The base of the two kinds of line in a version manifest: the summary line
// (VersionedResSummary) and the resource entries (VersionedRes).
#include "framework/core/LinesTxtItem.h"

namespace vela {

class VersionedResManifestItem : public LinesTxtItem {};

} // namespace vela
