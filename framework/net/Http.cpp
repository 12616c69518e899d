#include "framework/net/Http.h"

#include "engine/core/Debug.h"
#include "engine/core/Format.h"
#include "engine/core/LogText.h"
#include "engine/net/WebRequest.h"
#include "framework/core/Utf8.h"

namespace vela {

std::weak_ptr<HttpBehaviour> Http::sm_HttpBehaviour;

HttpBehaviour& Http::behaviour() {
    auto host = sm_HttpBehaviour.lock();
    // A lock can succeed on a host the engine has already destroyed, if something still holds a
    // pointer to it, hence the second test.
    if (!host || !host->IsAlive()) {
        host = EmptyBehaviour::Create<HttpBehaviour>("HttpBehaviour", true);
        sm_HttpBehaviour = host;
    }
    return *host;
}

void Http::Post(const std::string& url, const engine::Bytes& data, int32_t timeout, OnBytesResponse onResponse) {
    behaviour().StartFrameTask(Post(url, data, timeout, OnBufferResponse([onResponse](int64_t httpCode, const engine::DownloadHandlerBuffer& buffer) {
        // The null check sits here because the coroutine calls its wrapper unconditionally.
        if (onResponse) onResponse(httpCode, buffer.data());
    })));
}

void Http::Post(const std::string& url, const std::string& data, int32_t timeout, OnTextResponse onResponse) {
    engine::Bytes bytes(data.begin(), data.end());
    behaviour().StartFrameTask(Post(url, std::move(bytes), timeout, OnBufferResponse([onResponse](int64_t httpCode, const engine::DownloadHandlerBuffer& buffer) {
        if (onResponse) onResponse(httpCode, DecodeUtf8(buffer.data().data(), buffer.data().size()));
    })));
}

engine::FrameTask Http::Post(std::string url, engine::Bytes data, int32_t timeout, OnBufferResponse onResponse) {
    // The task is a captureless lambda's: clang 14 cannot emit the debug
    // information of a static coroutine when coverage is on (the fuzz build).
    return [](std::string url, engine::Bytes data, int32_t timeout, OnBufferResponse onResponse) -> engine::FrameTask {
        auto request = engine::WebRequest::Post(std::move(url), std::move(data));
        auto handler = std::make_unique<engine::DownloadHandlerBuffer>();
        handler->SetMaxBytes(kMaxResponseBytes);
        const engine::DownloadHandlerBuffer& buffer = *handler;
        request.SetDownloadHandler(std::move(handler));
        request.SetRequestHeader("Content-Type", "application/json");
        request.SetRequestHeader("Accept", "application/json");
        request.SetTimeout(timeout);
        auto sent = request.Send();
        co_await sent;
        engine::Debug::Log(engine::Format("request.result: {0}, request.responseCode: {1}",
                                          engine::WebRequestResultName(request.result()), request.responseCode()));
        // Why no answer came (a refused redirect, a certificate that does not verify, a refused connection).
        if (request.result() == engine::WebRequestResult::ConnectionError && !request.error().empty())
            engine::Debug::LogWarning("No answer from " + engine::QuoteForLog(request.url()) + ": " + engine::QuoteForLog(request.error()));
        // A redirect that leads nowhere (a loop, too many hops) is no answer either; its status alone does not say so.
        if (request.result() == engine::WebRequestResult::ProtocolError && request.responseCode() >= 300 &&
            request.responseCode() < 400 && !request.error().empty())
            engine::Debug::LogWarning(engine::Format("No answer from {0}: {1} (HTTP status {2})", engine::QuoteForLog(request.url()),
                                                     engine::QuoteForLog(request.error()), request.responseCode()));
        if (buffer.bodyTooLarge())
            engine::Debug::LogWarning(engine::Format("The answer is longer than {0} bytes and is not read", kMaxResponseBytes));
        // The request is a local of this task: it is released when the task
        // ends, also when the callback throws.
        onResponse(request.responseCode(), buffer);
    }(std::move(url), std::move(data), timeout, std::move(onResponse));
}

} // namespace vela
