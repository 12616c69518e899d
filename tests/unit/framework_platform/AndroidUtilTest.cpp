// AndroidUtil over the engine's Java bridge: the package files of the plug-in
// class "com.velaframewrok.MyAsset" and the vibration calls of
// "com.velaframewrok.MyVibrator", with their exact method names and Java types.
#include "engine/core/Application.h"
#include "engine/core/File.h"
#include "engine/platform/DesktopJavaClasses.h"
#include "engine/platform/JavaRuntime.h"
#include "framework/platform/AndroidUtil.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using engine::JavaRuntime;
using vela::AndroidUtil;

// Lets the Android calls run on a desktop: the platform is set to Android, and reads from the
// application package are redirected to a temporary directory.
class AndroidUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        JavaRuntime::ResetForTesting();
        // The lambdas below are kept by the runtime beyond this function, so they capture the path
        // by value and not this local.
        const std::string root = package.path();
        JavaRuntime::SetPackageFileReader({
            [root](const std::string& path) { return engine::File::Exists(root + "/" + path); },
            [root](const std::string& path) { return engine::File::ReadAllBytes(root + "/" + path); },
        });
        engine::Directory::CreateDirectory(package.Sub("MyRes"));
    }
    // The runtime and the vibrator hold global state. The reader is taken out because it points
    // into this test's directory, and both abilities are switched on again for tests that rely on
    // them.
    void TearDown() override {
        JavaRuntime::SetPackageFileReader({});
        JavaRuntime::ResetForTesting();
        engine::DesktopVibrator::SetAbilities(true, true);
    }

    // Destroyed only after TearDown, so the reader is gone before the directory object is.
    vela::test::TempDir package;
};

TEST_F(AndroidUtilTest, PackageFilesAreTestedAndReadByteForByte) {
    engine::Bytes high;
    // Covers every byte value, because Java bytes are signed and 128 to 255 pass through as
    // negative numbers. The counter is an int since a uint8_t would wrap from 255 to 0 and never
    // end the loop.
    for (int b = 0; b < 256; ++b) high.push_back(static_cast<uint8_t>(b));
    engine::File::WriteAllBytes(package.Sub("MyRes/VersionedResManifest.txt"), high);
    engine::File::WriteAllBytes(package.Sub("MyRes/empty.bin"), engine::Bytes{});

    EXPECT_TRUE(AndroidUtil::ExistsFile("MyRes/VersionedResManifest.txt"));
    EXPECT_FALSE(AndroidUtil::ExistsFile("MyRes/absent.txt")) << "a missing file is no error";
    // A directory does not count as a file, even though it exists.
    EXPECT_FALSE(AndroidUtil::ExistsFile("MyRes"));
    EXPECT_EQ(AndroidUtil::GetBytes("MyRes/VersionedResManifest.txt"), high) << "no sign change above 127";
    EXPECT_TRUE(AndroidUtil::GetBytes("MyRes/empty.bin").empty());

    auto calls = JavaRuntime::CallsOf(engine::kJavaAssetClassName);
    // Three ExistsFile calls and two GetBytes calls make five, so each wrapper costs exactly one
    // Java call and index 3 is the first GetBytes.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].methodName, "ExistsFile");
    // JNI notation: one String argument and a boolean result. The [B further down is a byte array.
    EXPECT_EQ(calls[0].descriptor, "(Ljava/lang/String;)Z");
    EXPECT_EQ(calls[0].args.at(0).AsString(), "MyRes/VersionedResManifest.txt");
    EXPECT_EQ(calls[3].methodName, "GetBytes");
    EXPECT_EQ(calls[3].descriptor, "(Ljava/lang/String;)[B");
}

TEST_F(AndroidUtilTest, VibrationCallsReachThePluginWithTheirJavaTypes) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* method;
        const char* descriptor;
        std::string args;
    } cases[] = {
        {"one shot", [] { AndroidUtil::VibrateOneShot(200); }, "VibrateOneShot", "(J)V", "200L;"},
        {"one shot with amplitude", [] { AndroidUtil::VibrateOneShot(150, AndroidUtil::kVibrationAmplitude_Default); },
         "VibrateOneShot", "(JI)V", "150L;-1;"},
        {"waveform", [] { AndroidUtil::VibrateWaveform({0, 100, 50, 100}, -1); }, "VibrateWaveform", "([JI)V",
         "[0L, 100L, 50L, 100L];-1;"},
        {"waveform with amplitudes", [] { AndroidUtil::VibrateWaveform({100, 50}, {255, 0}, 0); }, "VibrateWaveform",
         "([J[II)V", "[100L, 50L];[255, 0];0;"},
        {"predefined", [] { AndroidUtil::VibratePredefined(AndroidUtil::kVibrationEffect_HeavyClick); },
         "VibratePredefined", "(I)V", "5;"},
        {"cancel", [] { AndroidUtil::VibrateCancel(); }, "VibrateCancel", "()V", ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Calls pile up in the runtime; without this the second case would already find two.
        JavaRuntime::ClearCalls();
        c.call();
        auto calls = JavaRuntime::CallsOf(engine::kJavaVibratorClassName);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].methodName, c.method);
        EXPECT_EQ(calls[0].descriptor, c.descriptor);
        EXPECT_TRUE(calls[0].isStatic);
        std::string args;
        // Each argument is followed by a semicolon, and long values carry an L.
        // VibrateOneShot(150, -1) therefore reads "150L;-1;", which tells the two types apart.
        for (auto& a : calls[0].args) args += a.ToString() + ";";
        EXPECT_EQ(args, c.args);
    }
}

// HasVibrator has to change from true to false within the test, so an answer remembered from the
// first call would fail.
TEST_F(AndroidUtilTest, AbilitiesComeFromTheDevice) {
    engine::DesktopVibrator::SetAbilities(true, false);
    EXPECT_TRUE(AndroidUtil::HasVibrator());
    EXPECT_FALSE(AndroidUtil::HasAmplitudeControl());
    engine::DesktopVibrator::SetAbilities(false, false);
    EXPECT_FALSE(AndroidUtil::HasVibrator());
}

// A duration of 0, an effect the Java side refuses and a method name that does not exist all
// surface as the same exception type.
TEST_F(AndroidUtilTest, JavaSideErrorsReachTheCaller) {
    EXPECT_THROW(AndroidUtil::VibrateOneShot(0), engine::AndroidJavaException);
    EXPECT_THROW(AndroidUtil::VibratePredefined(3), engine::AndroidJavaException);
    EXPECT_THROW(AndroidUtil::CallStatic(AndroidUtil::Handles().sm_AssetAJC, "NoSuchMethod", {}),
                 engine::AndroidJavaException);
}

// Call works on an object and CallStatic on a class, with the template argument naming the result
// type; the form without one is for methods that return nothing.
TEST_F(AndroidUtilTest, GenericWrappersCallByName) {
    const auto& handles = AndroidUtil::Handles();
    EXPECT_FALSE(handles.sm_PlayerCurActivityAJO.IsNull());
    EXPECT_EQ(handles.sm_PlayerCurActivityAJO.className(), engine::kJavaActivityClassName);
    EXPECT_FALSE(AndroidUtil::Call<std::string>(handles.sm_PlayerCurActivityAJO, "getPackageName", {}).empty());
    EXPECT_TRUE(AndroidUtil::CallStatic<bool>(handles.sm_VibratortAJC, "HasVibrator", {}));
    AndroidUtil::CallStatic(handles.sm_VibratortAJC, "VibrateCancel", {});
    // HasVibrator and VibrateCancel, one call each: obtaining the handles adds none to this class.
    EXPECT_EQ(JavaRuntime::CallsOf(engine::kJavaVibratorClassName).size(), 2u);
}

TEST_F(AndroidUtilTest, OffAndroidTheBridgeRaises) {
    engine::Application::SetPlatform(engine::RuntimePlatform::LinuxPlayer);
    EXPECT_THROW(AndroidUtil::ExistsFile("MyRes/VersionedResManifest.txt"), engine::NotSupportedException);
    // The platform is an application-wide setting that TearDown does not touch, so the test puts
    // it back itself.
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
}

} // namespace
