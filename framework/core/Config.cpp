#include "framework/core/Config.h"

#include "framework/core/BuildSettings.h"

#include "engine/core/Application.h"
#include "engine/core/File.h"

namespace vela {

namespace {

// Worked out together, in this order, at the first read of any value.
struct ConfigValues {
    std::string builtInResDir;
    std::string hotUpdateResDir;
    std::string tempCacheResDir;
    std::string aesKey;
    std::string aesIV;
};

ConfigValues MakeValues() {
    ConfigValues v;
    v.builtInResDir = engine::Path::Combine(engine::Application::streamingAssetsPath(), Config::kResRootDirName);
    v.hotUpdateResDir = engine::Path::Combine(engine::Application::persistentDataPath(), Config::kResRootDirName);
    v.tempCacheResDir = engine::Path::Combine(engine::Application::temporaryCachePath(), Config::kResRootDirName);
    // The cipher's key material is a setting of the build, the same values
    // the resource tools encrypted with.
    const BuildSettings& settings = BuildSettings::Instance();
    v.aesKey = settings.aesKey();
    v.aesIV = settings.aesIV();
    return v;
}

const ConfigValues& Values() {
    static const ConfigValues values = MakeValues();
    return values;
}

} // namespace

const std::string& Config::builtInResDir() { return Values().builtInResDir; }
const std::string& Config::hotUpdateResDir() { return Values().hotUpdateResDir; }
const std::string& Config::tempCacheResDir() { return Values().tempCacheResDir; }
const std::string& Config::aesKey() { return Values().aesKey; }
const std::string& Config::aesIV() { return Values().aesIV; }

} // namespace vela
