#pragma once
// The real web transport: libcurl's multi interface, driven by one network
// thread that this transport owns, so the main thread never waits for the
// network nor writes a body. Any number of transfers run at once and end
// independently; connections are kept and reused between requests; TLS
// certificates and host names are always verified; only http and https are
// spoken, also after a redirect.
//
// Threads: Start and Abort are main-thread calls that hand the transfer to the
// network thread ("vela-net") and return. There the body goes through the
// download handler (writes, checksums in the chunk hook); when a transfer
// ends, its handler is completed on a file worker (closing, flushing, renaming
// its file), and the outcome is posted to MainThreadQueue: a request is seen
// done at the start of the first frame after that, before the network hooks.
// The engine's shutdown stops the network thread first (StopThread), while
// the file workers still take the ends it hands over.
#include "engine/core/Thread.h"
#include "engine/net/WebTransport.h"
#include "engine/net/detail/WebTransfer.h"

#include <memory>
#include <unordered_set>

namespace engine {

class CurlTransport final : public WebTransport {
public:
    CurlTransport();
    // Stops the network thread (StopThread).
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void Start(const std::shared_ptr<detail::WebTransfer>& transfer) override;
    void Abort(detail::WebTransfer& transfer) override;
    // Nothing to do: ended transfers arrive through MainThreadQueue.
    void Poll() override {}
    size_t activeCount() const override { return m_running->size(); }

    // Stops the network thread and waits for it: transfers still running are
    // dropped unfinished; a transfer started afterwards starts it again.
    // Returns whether the thread was running. Main thread.
    bool StopThread();

private:
    struct Easy;
    struct Inbox;
    using Running = std::unordered_set<detail::WebTransfer*>;

    void StartThread();
    // The network thread's loop.
    static void Run(Inbox& inbox);
    // How a libcurl transfer ended, as the request's outcome.
    static detail::WebTransfer::Outcome EndingOf(const Easy& easy, int code, long status);
    // Network thread: hands an ended transfer to a file worker for its end.
    static void Conclude(std::shared_ptr<detail::WebTransfer> transfer, detail::WebTransfer::Outcome ending,
                         const std::shared_ptr<Running>& running);

    std::shared_ptr<Inbox> m_inbox;
    // Transfers started and not yet seen done (main thread); shared with the
    // completions in MainThreadQueue, which may outlive the transport.
    std::shared_ptr<Running> m_running;
    Thread m_thread;
};

} // namespace engine
