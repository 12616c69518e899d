/*
 * Builds the version-check request from the app's configuration and the device, posts it, and
 * turns the reply into a TargetVerInfo or a failure reason. Fetch sends the request; its response
 * handler passes the body of a 200 answer to ReadTargetVerInfo, which leaves JSON and type checks
 * to VerUpdate_S2C::FromJson and then applies the rules for each offer. Fetch and the handler
 * write the same shared reason string, always before onFailure runs, so the callback can already
 * read it through FetchFailureReason.
 */
#include "app/VerUpdateTargetInfoFetcher.h"

#include "app/VerUpdateMessages.h"
#include "engine/core/Application.h"
#include "engine/core/Debug.h"
#include "engine/core/Errors.h"
#include "engine/core/LogText.h"
#include "framework/core/AppConfig.h"
#include "framework/net/Http.h"

#include <algorithm>
#include <cctype>

namespace vela {

namespace {

// How much of the answer the log shows.
constexpr size_t kLoggedAnswerBytes = 2048;

std::string ToLower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holding a non-ASCII byte may have.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

VerUpdateTargetInfoFetcher::VerUpdateTargetInfoFetcher()
    : m_RequestDebug("【Http Reuqest》》》】", m_RequestColor, " ", LogFormatType::SurroundColorToTag),
      m_ResponseDebug("【Http Response》》》】", m_ResponseColor, " ", LogFormatType::SurroundColorToTag) {}

void VerUpdateTargetInfoFetcher::Fetch(OnFetched onSuccess, OnFetchFailure onFailure) {
    auto failureReason = m_FailureReason;
    // Cleared in place, not replaced, so a reason left by an earlier Fetch does not outlast it and
    // the member and the handler keep pointing at one string.
    failureReason->clear();
    if (engine::Application::internetReachability() == engine::NetworkReachability::NotReachable) {
        *failureReason = "no network";
        if (onFailure) onFailure(0);
        return;
    }
    auto appConfig = AppConfig::Instance();
    VerUpdate_C2S c2s;
    c2s.version = appConfig->appVersion;
    c2s.gamechannel_id = ToLower(appConfig->channel);
    c2s.device_id = engine::Application::deviceUniqueIdentifier();
    c2s.lang = "en";
    const std::string url = appConfig->fetchUpdateURL + VerUpdate_C2S::routeKey();
    const std::string body = c2s.ToJson();
    VELA_LOG(m_RequestDebug, {url, body});

    // The handler holds what it needs by value: it may run after this fetcher is gone.
    VelaDebug responseDebug = m_ResponseDebug;
    Http::Post(url, body, kTimeout,
               Http::OnTextResponse([onSuccess, onFailure, responseDebug, failureReason](int64_t httpCode,
                                                                                         const std::string& responseStr) mutable {
                   (void)responseDebug;
                   engine::Debug::Log("responseStr: " + engine::QuoteForLog(responseStr, kLoggedAnswerBytes));
                   VELA_LOG(responseDebug, {LogValue(httpCode), LogValue(engine::QuoteForLog(responseStr, kLoggedAnswerBytes))});
                   if (httpCode != 200) {
                       *failureReason = httpCode == 0 ? "no answer (the service cannot be reached, or took more than " +
                                                            std::to_string(kTimeout) + " seconds)"
                                                      : "HTTP status " + std::to_string(httpCode);
                       if (onFailure) onFailure(httpCode);
                       return;
                   }
                   // Declared outside the try so that onSuccess can run after it: an exception
                   // thrown by the callback is then not reported as an unreadable answer.
                   TargetVerInfo info;
                   try {
                       info = ReadTargetVerInfo(responseStr);
                   } catch (const engine::Exception& e) {
                       engine::Debug::LogError(std::string("the version-check answer cannot be read: ") + e.what());
                       *failureReason = std::string("the answer cannot be read: ") + e.what();
                       if (onFailure) onFailure(httpCode);
                       return;
                   }
                   if (onSuccess) onSuccess(info);
               }));
}

TargetVerInfo VerUpdateTargetInfoFetcher::ReadTargetVerInfo(const std::string& responseStr) {
    const VerUpdate_S2C s2c = VerUpdate_S2C::FromJson(responseStr);
    TargetVerInfo info; // nothing offered, targetMenifestCrc32 -1
    if (s2c.data && s2c.data->force) {
        const VerUpdate_Force& force = *s2c.data->force;
        // The range is checked before the cast, so the enum holds only known values. An
        // update_type of 3, for example, becomes None with a warning, yet the rest of the record
        // is still read and can still make the answer unreadable.
        if (force.update_type < static_cast<int32_t>(VerUpdateType::None) ||
            force.update_type > static_cast<int32_t>(VerUpdateType::Force)) {
            engine::Debug::LogWarning("The app update is ignored: update_type " + std::to_string(force.update_type) +
                                      " is none of 0, 1, 2");
            info.appUpdateType = VerUpdateType::None;
        } else {
            info.appUpdateType = static_cast<VerUpdateType>(force.update_type);
        }
        info.targetAppVersion = force.update_version;
        // Required whatever the update type is, even 0; an empty object passes and leaves the
        // reward dictionary empty.
        if (!force.reward) throw engine::FormatException("\"force\" has no \"reward\" object");
        for (const auto& [key, amount] : *force.reward) {
            auto k = ParseVerUpdateInt32(key);
            auto v = ParseVerUpdateInt32(amount);
            if (!k || !v) throw engine::FormatException("reward entry \"" + key + "\": \"" + amount + "\" is not two integers");
            // Keys are compared as numbers here, so "1" and "01" differ in the JSON but collide as
            // 1 and reject the answer.
            if (!info.appUpdateRewardDict.TryAdd(*k, *v)) throw engine::FormatException("reward key " + key + " appears twice");
        }
        info.appUpdateNotice = force.notice_info;
    }
    if (s2c.data && s2c.data->hot) {
        const VerUpdate_Hot& hot = *s2c.data->hot;
        info.targetResVersion = hot.hot_version;
        info.targetManifestName = hot.md5_ver;
        // Parsed as 64 bits because an unsigned CRC-32 reaches 4294967295, beyond int32_t. A
        // missing md5_pro takes the same error path as a malformed one.
        auto crc = hot.md5_pro ? ParseVerUpdateInt64(*hot.md5_pro) : std::nullopt;
        if (!crc) throw engine::FormatException("\"md5_pro\" is not an integer: \"" + hot.md5_pro.value_or("null") + "\"");
        info.targetMenifestCrc32 = *crc;
        info.resUpdateType = VerUpdateType::Force;
    }
    return info;
}

} // namespace vela
