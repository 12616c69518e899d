#pragma once
// What carries web requests: the libcurl transport for the player and
// integration tests, a scripted one for unit tests (see Network). A transport
// never calls back into game code: it fills the shared transfer state, which
// frame tasks read.
#include <cstddef>
#include <memory>

namespace engine {

namespace detail { struct WebTransfer; }

class WebTransport {
public:
    virtual ~WebTransport() = default;

    // Takes a sent transfer; it completes in a later Poll (never inside Start).
    virtual void Start(const std::shared_ptr<detail::WebTransfer>& transfer) = 0;
    // Drops a running transfer without completing it (the caller does).
    virtual void Abort(detail::WebTransfer& transfer) = 0;
    // Moves every transfer on without blocking; completes those that ended.
    virtual void Poll() = 0;
    // Transfers started and not yet complete.
    virtual size_t activeCount() const = 0;
};

} // namespace engine
