#pragma once
// Every file and address that the version update uses: the three copies of the
// version manifest (in the app package, in the hot-update directory, in the
// temporary cache), the two work lists, and the resource server's addresses.
// Addresses are joined with exactly one "/" and nothing else: no escaping, no
// trimming of a "/" the configured address already ends with.
//
//   VerUpdatePathUtility::GetResDownloadURL("0a1b.bundle");   // resUpdateURL/channel/0a1b.bundle
#include <string>

namespace vela {

class VerUpdatePathUtility {
public:
    // Config::builtInResDir() + "/VersionedResManifest.txt"
    static const std::string& builtInVersionedResManifestPath();
    // Config::hotUpdateResDir() + "/VersionedResManifest.txt"
    static const std::string& persistentVersionedResManifestPath();
    // Config::tempCacheResDir() + "/VersionedResManifest.txt"
    static const std::string& targetVersionedResManifestTxtPath();
    // Config::tempCacheResDir() + "/DownloadList.txt"
    static const std::string& downloadListTxtPath();
    // Config::tempCacheResDir() + "/CopyList.txt"
    static const std::string& copyListTxtPath();

    // AppConfig resUpdateURL + "/" + channel + "/" + targetManifestName
    static std::string GetTargetVersionedResManifestTxtURL(const std::string& targetManifestName);
    // AppConfig resUpdateURL + "/" + channel + "/" + resName
    static std::string GetResDownloadURL(const std::string& resName);
};

} // namespace vela
