/*
 * Joins the update's local paths from Config's directories and file names, and its server
 * addresses from AppConfig. The local paths are worked out once and kept until the process ends,
 * while the server addresses are joined anew at each call.
 */
#include "framework/verupdate/VerUpdatePathUtility.h"

#include "framework/core/AppConfig.h"
#include "framework/core/Config.h"

namespace vela {

namespace {

std::string Join(const std::string& a, const std::string& b) { return a + "/" + b; }

std::string ResServerURL(const std::string& fileName) {
    auto appConfig = AppConfig::Instance();
    return Join(Join(appConfig->resUpdateURL, appConfig->channel), fileName);
}

} // namespace

const std::string& VerUpdatePathUtility::builtInVersionedResManifestPath() {
    // Built on the first call only, so the directory must be settled by then: a later change of
    // builtInResDir() would not show here. The other four local paths work the same way. The
    // static also keeps the returned reference valid between calls.
    static const std::string path = Join(Config::builtInResDir(), Config::kVersionedResManifestTxtName);
    return path;
}

const std::string& VerUpdatePathUtility::persistentVersionedResManifestPath() {
    static const std::string path = Join(Config::hotUpdateResDir(), Config::kVersionedResManifestTxtName);
    return path;
}

const std::string& VerUpdatePathUtility::targetVersionedResManifestTxtPath() {
    static const std::string path = Join(Config::tempCacheResDir(), Config::kVersionedResManifestTxtName);
    return path;
}

const std::string& VerUpdatePathUtility::downloadListTxtPath() {
    static const std::string path = Join(Config::tempCacheResDir(), Config::kDownloadListTxtName);
    return path;
}

const std::string& VerUpdatePathUtility::copyListTxtPath() {
    static const std::string path = Join(Config::tempCacheResDir(), Config::kCopyListTxtName);
    return path;
}

std::string VerUpdatePathUtility::GetTargetVersionedResManifestTxtURL(const std::string& targetManifestName) {
    return ResServerURL(targetManifestName);
}

std::string VerUpdatePathUtility::GetResDownloadURL(const std::string& resName) { return ResServerURL(resName); }

} // namespace vela
