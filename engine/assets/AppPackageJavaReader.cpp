// The Java bridge's package reader ("com.velaframewrok.MyAsset") is the app
// package: installed when the engine library loads, so every player and test
// process reads the package set in Application::streamingAssetsPath until
// another reader is installed.
#include "engine/assets/AppPackage.h"
#include "engine/platform/JavaRuntime.h"

namespace {

const bool kInstalled = [] {
    engine::JavaRuntime::SetPackageFileReader({&engine::AppPackage::Exists, &engine::AppPackage::Read});
    return true;
}();

} // namespace
