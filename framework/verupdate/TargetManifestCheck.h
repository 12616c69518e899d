#pragma once
// What a signed target manifest must also be before the update takes it: a
// signature says who made a manifest, not for whom, so a correctly signed
// manifest of another channel or platform, or of a newer app (whose code may
// need what this app lacks), replayed by a server, is refused; and a manifest
// whose entries cannot all be installed side by side (a path named twice, two
// paths that differ only in case, a negative size) is refused before
// anything is fetched, rather than installed to fail every boot.
#include "framework/verupdate/VersionedResManifestTxt.h"

#include <optional>
#include <string>

namespace vela {

class TargetManifestCheck {
public:
    // What the running app is, as the target must match it.
    struct RunningApp {
        std::string channel;
        std::string appVersion;
        // The platform of the resources in force (the current manifest's); none: not compared.
        std::optional<std::string> platform;
    };

    // Why a manifest with `summary` is not for `app` ("its channel is \"ios\",
    // the app's is \"gp\""); none when it is. Channels compare without case
    // (the version check asks for the channel in lower case); the app version
    // may be the running app's or older.
    static std::optional<std::string> BindingProblem(const VersionedResSummary& summary, const RunningApp& app);

    // Why the entries cannot be installed as one version; none when they can.
    static std::optional<std::string> StructureProblem(const VersionedResManifestTxt::ResList& entries);
};

} // namespace vela
