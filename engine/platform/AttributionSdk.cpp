/*
 * Hands out one shared instance per key from a process-wide map and records the calls made on it.
 */
#include "engine/platform/AttributionSdk.h"

#include "engine/platform/SdkCallLog.h"

#include <map>

namespace engine {

namespace {

constexpr const char* kSdk = "AttributionSdk";

std::map<std::string, std::shared_ptr<AttributionInstance>>& Instances() {
    static auto* instances = new std::map<std::string, std::shared_ptr<AttributionInstance>>();
    return *instances;
}

} // namespace

void AttributionInstance::SetAppStoreType(AppStoreType type) {
    m_storeType = type;
    SdkCallLog::Record(kSdk, "SetAppStoreType", {std::to_string(static_cast<int>(type))});
}

void AttributionInstance::Connect() {
    ++m_connectCount;
    SdkCallLog::Record(kSdk, "Connect");
}

std::shared_ptr<AttributionInstance> AttributionSdk::GetInstance(const std::string& apiKey) {
    // Only the length of the key goes into the log.
    SdkCallLog::Record(kSdk, "GetInstance", {"(key of " + std::to_string(apiKey.size()) + " characters)"});
    // The lookup inserts an empty entry for a new key, which the next line fills.
    auto& instance = Instances()[apiKey];
    if (!instance) instance = std::make_shared<AttributionInstance>(apiKey);
    return instance;
}

// Holders keep their old instances; the next GetInstance makes a fresh one with a connect count of
// 0.
void AttributionSdk::ResetForTesting() { Instances().clear(); }

} // namespace engine
