#pragma once
// The install-attribution SDK as a recording layer (SdkCallLog): one instance
// per API key, told the app store it was installed from, then connected. The
// key is a credential: it is kept by the instance but never written to the log.
//
//   auto sdk = AttributionSdk::GetInstance(key);
//   sdk->SetAppStoreType(AppStoreType::GooglePlay);
//   sdk->Connect();
#include <memory>
#include <string>

namespace engine {

enum class AppStoreType { Unspecified = 0, GooglePlay = 1, Amazon = 2, Other = 3 };

class AttributionInstance {
public:
    explicit AttributionInstance(std::string apiKey) : m_apiKey(std::move(apiKey)) {}
    const std::string& apiKey() const { return m_apiKey; }
    void SetAppStoreType(AppStoreType type);
    AppStoreType appStoreType() const { return m_storeType; }
    // Reports the session to the attribution service (again on every call).
    void Connect();
    int connectCount() const { return m_connectCount; }

private:
    std::string m_apiKey;
    AppStoreType m_storeType = AppStoreType::Unspecified;
    int m_connectCount = 0;
};

class AttributionSdk {
public:
    // The same instance for the same key.
    static std::shared_ptr<AttributionInstance> GetInstance(const std::string& apiKey);
    static void ResetForTesting();
};

} // namespace engine
