#pragma once
// VerUpdateTargetInfoFetcher asks the version-check service which app version
// and which resource version the player should have: one JSON POST to
// AppConfig fetchUpdateURL + "/ver/update" with a 5-second time-out, turned
// into a TargetVerInfo. A resource offer from the service is always forced.
//
// Exactly one callback runs per Fetch, in a later frame, except that a device
// without network gets onFailure(0) from within Fetch. onFailure carries 0
// when no HTTP answer came, else the status; a 200 answer that cannot be read
// (not JSON, a "data" that is not an object, a "force" without a "reward"
// object, a reward entry or an "md5_pro" that is not an integer, a value of
// the wrong kind) is logged with the reason and ends in onFailure(200), so the
// update is skipped and the app starts.
#include "engine/core/Math.h"
#include "framework/core/VelaDebug.h"
#include "framework/verupdate/VerUpdateTargetInfoFetcherAbstractBase.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vela {

class VerUpdateTargetInfoFetcher : public VerUpdateTargetInfoFetcherAbstractBase {
public:
    // Seconds the service has to answer.
    static constexpr int32_t kTimeout = 5;

    VerUpdateTargetInfoFetcher();

    void Fetch(OnFetched onSuccess, OnFetchFailure onFailure) override;
    // "no network", "no answer (...)", "HTTP status 500" or "the answer
    // cannot be read: <why>".
    std::string FetchFailureReason() const override { return *m_FailureReason; }

    // The target information of a 200 answer's text; raises
    // engine::FormatException saying why when the text cannot be read.
    static TargetVerInfo ReadTargetVerInfo(const std::string& responseStr);

private:
    engine::Color m_RequestColor{0.91f, 0.33f, 0.27f, 1};
    engine::Color m_ResponseColor{0.7f, 0.27f, 0.56f, 1};
    VelaDebug m_RequestDebug;
    VelaDebug m_ResponseDebug;
    // Shared with the response handler, which may run after this fetcher is gone.
    std::shared_ptr<std::string> m_FailureReason = std::make_shared<std::string>();
};

} // namespace vela
