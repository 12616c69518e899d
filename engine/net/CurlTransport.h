#pragma once
// The real web transport: libcurl's multi interface, driven by Poll once per
// frame without ever blocking. Any number of transfers run at once and end
// independently; connections are kept and reused between requests; TLS
// certificates and host names are always verified; only http and https are
// spoken, also after a redirect.
#include "engine/net/WebTransport.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class CurlTransport final : public WebTransport {
public:
    CurlTransport();
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void Start(const std::shared_ptr<detail::WebTransfer>& transfer) override;
    void Abort(detail::WebTransfer& transfer) override;
    void Poll() override;
    size_t activeCount() const override { return m_active.size(); }

private:
    struct Easy;
    void Perform();

    void* m_multi = nullptr; // CURLM*
    std::unordered_map<detail::WebTransfer*, std::unique_ptr<Easy>> m_active;
    // Started or aborted inside a libcurl callback, where libcurl takes no
    // calls: added or removed once it has returned.
    std::vector<detail::WebTransfer*> m_pendingAdds;
    std::vector<std::unique_ptr<Easy>> m_released;
    bool m_inPerform = false;
};

} // namespace engine
