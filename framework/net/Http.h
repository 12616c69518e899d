#pragma once
// Http is the framework's minimal HTTP client: one POST with a body and a
// time-out, answered through a callback with the status code and the body.
// Both calls return at once; the request runs as a frame task on the host
// "HttpBehaviour", so the main thread never waits and the request outlives the
// scene that started it.
//
//   vela::Http::Post(url, R"({"a":1})", 5, [](int64_t httpCode, const std::string& text) { ... });
//
// The callback runs exactly once per request, in a later frame: with status 0
// and an empty body when no HTTP answer came (no connection, no such host,
// the time-out), otherwise with the status and whatever body came with it.
// Status codes are not interpreted and nothing is retried. Every request
// carries "Content-Type" and "Accept" "application/json". A body longer than
// kMaxResponseBytes is refused as it arrives: the callback gets the status and
// an empty body.
#include "engine/core/Delegate.h"
#include "engine/core/File.h"
#include "engine/core/FrameTask.h"
#include "engine/net/DownloadHandler.h"
#include "framework/net/HttpBehaviour.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vela {

class Http {
public:
    using OnBytesResponse = engine::Action<int64_t, const engine::Bytes&>;
    using OnTextResponse = engine::Action<int64_t, const std::string&>;

    // The client is for small JSON exchanges; a larger answer is not read into memory.
    static constexpr uint64_t kMaxResponseBytes = 4 * 1024 * 1024;

    // `timeout` in whole seconds (0 or less: none).
    static void Post(const std::string& url, const engine::Bytes& data, int32_t timeout, OnBytesResponse onResponse);
    // `data` is sent as its UTF-8 bytes; the body comes back decoded as UTF-8.
    static void Post(const std::string& url, const std::string& data, int32_t timeout, OnTextResponse onResponse);

    // The host, made on first use (and made again if the engine destroyed it).
    static HttpBehaviour& behaviour();

private:
    using OnBufferResponse = engine::Action<int64_t, const engine::DownloadHandlerBuffer&>;

    static engine::FrameTask Post(std::string url, engine::Bytes data, int32_t timeout, OnBufferResponse onResponse);

    // The scene owns the host; this only finds it again.
    static std::weak_ptr<HttpBehaviour> sm_HttpBehaviour;
};

} // namespace vela
