#pragma once
// The first valid line of a version manifest: where and when the resource
// version was built, and its resource version text. Only resVersion is
// interpreted (as a dotted version number); the rest is carried.
//
//   branch;vcsHash;platform;buildTime;channel;appVersion;resVersion;makeTime
#include "framework/verupdate/VersionedResManifestItem.h"

#include <cstdint>
#include <string>

namespace vela {

class VersionedResSummary : public VersionedResManifestItem {
public:
    VersionedResSummary() = default;
    VersionedResSummary(std::string branch, std::string vcsHash, std::string platform, int32_t buildTime,
                        std::string channel, std::string appVersion, std::string resVersion, int32_t makeTime);

    const std::string& branch() const { return m_branch; }
    const std::string& vcsHash() const { return m_vcsHash; }
    const std::string& platform() const { return m_platform; }
    int32_t buildTime() const { return m_buildTime; }
    const std::string& channel() const { return m_channel; }
    const std::string& appVersion() const { return m_appVersion; }
    const std::string& resVersion() const { return m_resVersion; }
    int32_t makeTime() const { return m_makeTime; }

protected:
    void OnParseLine(const std::string& trimedLine) override;
    std::string OnCombineLine() const override;

private:
    std::string m_branch;
    std::string m_vcsHash;
    std::string m_platform;
    int32_t m_buildTime = 0;
    std::string m_channel;
    std::string m_appVersion;
    std::string m_resVersion;
    int32_t m_makeTime = 0;
};

} // namespace vela
