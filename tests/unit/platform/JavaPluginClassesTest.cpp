/*
 * Checks the Java classes that the desktop runtime supplies itself: package asset reading,
 * vibration and the analytics plugin. Tests call them through AndroidJavaClass and compare the
 * result, or the name of the Java error raised, with what is expected. Side effects are then read
 * back from the runtime's recorded calls, the in-memory package's list of requested paths, or the
 * analytics journal on disk. The fixture owns the temporary directory and package contents, and
 * installs or clears the global hooks that refer to them.
 */
#include "engine/core/Application.h"
#include "engine/core/File.h"
#include "engine/platform/DesktopJavaClasses.h"
#include "engine/platform/JavaBridge.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace {

using engine::AndroidJavaClass;
using engine::AndroidJavaException;
using engine::Bytes;
using engine::JavaArgs;
using engine::JavaRuntime;
using engine::JavaValue;

// Gives the Java class name of the error, or "no error", so that tables can list success and
// failure in the same column. Other C++ exceptions pass through and fail the test.
std::string JavaErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const AndroidJavaException& e) {
        return e.javaClassName();
    }
    return "no error";
}

class JavaPluginClasses : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetPlatform(engine::RuntimePlatform::Android);
        engine::Application::SetPersistentDataPath(m_dir.Sub("data"));
        JavaRuntime::ResetForTesting();
    }
    void TearDown() override {
        // The installed callables hold a pointer to this fixture, so they must be gone before it
        // is destroyed.
        JavaRuntime::SetPackageFileReader({});
        JavaRuntime::ResetForTesting();
        engine::Application::SetPersistentDataPath("");
    }

    // A package held in memory; `asked` lists every path the reader saw.
    void InstallPackage(std::map<std::string, Bytes> files) {
        // The map is moved into the fixture because the callables below look files up there for as
        // long as they stay installed.
        m_files = std::move(files);
        // The first callable answers whether a file exists and notes the path; the second returns
        // the contents, and its at() throws for a name that is not in the map.
        JavaRuntime::SetPackageFileReader({
            [this](const std::string& p) {
                m_asked.push_back(p);
                return m_files.count(p) != 0;
            },
            [this](const std::string& p) { return m_files.at(p); },
        });
    }

    vela::test::TempDir m_dir;
    std::map<std::string, Bytes> m_files;
    std::vector<std::string> m_asked;
};

TEST_F(JavaPluginClasses, AssetClassReadsPackageFilesWithTheirBytes) {
    // Includes a zero byte and values above 0x7F, so that treating the contents as text or as a C
    // string would change them.
    Bytes high = {0x00, 0x7F, 0x80, 0xFF, 0xC3};
    InstallPackage({{"MyRes/VersionedResManifest.txt", high}, {"MyRes/empty.txt", {}}});
    AndroidJavaClass asset(engine::kJavaAssetClassName);

    EXPECT_TRUE(asset.CallStatic<bool>("ExistsFile", "MyRes/VersionedResManifest.txt"));
    EXPECT_FALSE(asset.CallStatic<bool>("ExistsFile", "MyRes/absent.txt"));
    EXPECT_EQ(asset.CallStatic<Bytes>("GetBytes", "MyRes/VersionedResManifest.txt"), high);
    // Read as signed bytes, 0x80 becomes -128, 0xFF becomes -1, and 0xC3, which is 195, becomes
    // 195 - 256 = -61.
    EXPECT_EQ(asset.CallStatic<std::vector<int8_t>>("GetBytes", "MyRes/VersionedResManifest.txt"),
              (std::vector<int8_t>{0, 127, -128, -1, -61}))
        << "Java sees the same bits as signed bytes";
    // An empty file is a valid result with no bytes, unlike an absent one, which raises an error.
    EXPECT_TRUE(asset.CallStatic<Bytes>("GetBytes", "MyRes/empty.txt").empty());
    EXPECT_EQ(JavaErrorOf([&] { asset.CallStatic<Bytes>("GetBytes", "MyRes/absent.txt"); }),
              "java.io.FileNotFoundException");
}

TEST_F(JavaPluginClasses, AssetClassNeverLeavesThePackage) {
    InstallPackage({{"MyRes/a.txt", {1}}});
    AndroidJavaClass asset(engine::kJavaAssetClassName);
    // Some of these would lead to the existing file if they were normalised, such as
    // MyRes/../MyRes/a.txt. They are refused as written, and the refusal looks the same as a
    // missing file.
    for (const char* path : {"../MyRes/a.txt", "MyRes/../MyRes/a.txt", "/MyRes/a.txt", "MyRes//a.txt", "MyRes\\a.txt",
                             "./MyRes/a.txt", ""}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(asset.CallStatic<bool>("ExistsFile", path));
        EXPECT_EQ(JavaErrorOf([&] { asset.CallStatic<Bytes>("GetBytes", path); }), "java.io.FileNotFoundException");
    }
    EXPECT_TRUE(m_asked.empty()) << "such paths never reach the package reader";
}

TEST_F(JavaPluginClasses, AssetClassWithoutPackageReaderOrWithBadArgumentsFails) {
    JavaRuntime::SetPackageFileReader({}); // the engine installs the app package as the reader
    AndroidJavaClass asset(engine::kJavaAssetClassName);
    // With no reader, even the existence check raises an error; answering false would hide that no
    // package is installed.
    EXPECT_EQ(JavaErrorOf([&] { asset.CallStatic<bool>("ExistsFile", "MyRes/a.txt"); }),
              "java.lang.IllegalStateException");
    InstallPackage({});
    // A null finds the String method, so the failure comes from the argument check and not from
    // the lookup.
    EXPECT_EQ(JavaErrorOf([&] { asset.CallStatic<bool>("ExistsFile", JavaArgs{nullptr}); }),
              "java.lang.NullPointerException");
    EXPECT_EQ(JavaErrorOf([&] { asset.CallStatic<bool>("ExistsFile", 3); }), "java.lang.NoSuchMethodError");
    // The package is empty here as well, yet the error concerns the method: the return type is
    // matched before any file is looked for.
    EXPECT_EQ(JavaErrorOf([&] { asset.CallStatic<std::string>("GetBytes", "MyRes/a.txt"); }),
              "java.lang.NoSuchMethodError")
        << "byte[] is not a String";
}

// Literal types matter throughout the table: 200LL finds the long overload, while a plain 200
// finds none.
TEST_F(JavaPluginClasses, VibratorTakesItsJavaTypesAndChecksThemAsAndroidDoes) {
    AndroidJavaClass vibrator(engine::kJavaVibratorClassName);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* error; // "no error" when the call is fine
    };
    using L = std::vector<int64_t>;
    using I = std::vector<int32_t>;
    // The rows sit on the edges of the accepted ranges. A single amplitude may be -1 for the
    // default but not 0 or 256, though 0 is allowed inside an amplitude array. A repeat index of
    // -1 means no repeat; otherwise it must point into the timings, so 1 works for two entries and
    // fails for one. Amplitudes must match the timings in number, and at least one timing must be
    // above zero.
    const Case cases[] = {
        {"one shot", [&] { vibrator.CallStatic("VibrateOneShot", 200LL); }, "no error"},
        {"one shot with amplitude", [&] { vibrator.CallStatic("VibrateOneShot", 200LL, 128); }, "no error"},
        {"one shot, default amplitude", [&] { vibrator.CallStatic("VibrateOneShot", 200LL, -1); }, "no error"},
        {"one shot given an int", [&] { vibrator.CallStatic("VibrateOneShot", 200); }, "java.lang.NoSuchMethodError"},
        {"one shot of no time", [&] { vibrator.CallStatic("VibrateOneShot", 0LL); },
         "java.lang.IllegalArgumentException"},
        {"amplitude 0", [&] { vibrator.CallStatic("VibrateOneShot", 10LL, 0); }, "java.lang.IllegalArgumentException"},
        {"amplitude 256", [&] { vibrator.CallStatic("VibrateOneShot", 10LL, 256); },
         "java.lang.IllegalArgumentException"},
        {"waveform", [&] { vibrator.CallStatic("VibrateWaveform", L{0, 100, 50, 100}, -1); }, "no error"},
        {"waveform repeating", [&] { vibrator.CallStatic("VibrateWaveform", L{0, 100}, 1); }, "no error"},
        {"waveform with amplitudes", [&] { vibrator.CallStatic("VibrateWaveform", L{100, 50}, I{255, 0}, 0); },
         "no error"},
        {"waveform given int timings", [&] { vibrator.CallStatic("VibrateWaveform", I{100}, -1); },
         "java.lang.NoSuchMethodError"},
        {"waveform repeat past the end", [&] { vibrator.CallStatic("VibrateWaveform", L{100}, 1); },
         "java.lang.ArrayIndexOutOfBoundsException"},
        {"waveform of lengths that differ", [&] { vibrator.CallStatic("VibrateWaveform", L{100, 50}, I{255}, -1); },
         "java.lang.IllegalArgumentException"},
        {"waveform of zeros", [&] { vibrator.CallStatic("VibrateWaveform", L{0, 0}, -1); },
         "java.lang.IllegalArgumentException"},
        {"waveform of null timings", [&] { vibrator.CallStatic("VibrateWaveform", JavaArgs{nullptr, -1}); },
         "java.lang.NullPointerException"},
        {"predefined click", [&] { vibrator.CallStatic("VibratePredefined", 0); }, "no error"},
        {"predefined heavy click", [&] { vibrator.CallStatic("VibratePredefined", 5); }, "no error"},
        {"predefined unknown", [&] { vibrator.CallStatic("VibratePredefined", 3); },
         "java.lang.IllegalArgumentException"},
        {"cancel", [&] { vibrator.CallStatic("VibrateCancel"); }, "no error"},
    };
    size_t reached = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JavaErrorOf(c.call), c.error);
        // Counts calls that failed on their arguments too, because they are recorded once the
        // method is found. Of the 19 rows, two fail the lookup, which leaves 17.
        if (std::string(c.error) != "java.lang.NoSuchMethodError") ++reached;
    }
    // Compared before the HasVibrator calls below, which would add to the same record.
    EXPECT_EQ(JavaRuntime::CallsOf(engine::kJavaVibratorClassName).size(), reached)
        << "every call that found its method is recorded";

    EXPECT_TRUE(vibrator.CallStatic<bool>("HasVibrator"));
    engine::DesktopVibrator::SetAbilities(false, false);
    EXPECT_FALSE(vibrator.CallStatic<bool>("HasVibrator"));
    EXPECT_FALSE(vibrator.CallStatic<bool>("HasAmplitudeControl"));
}

// The journal holds one JSON value per line. A malformed line makes parse throw, so reading it
// back also checks the format.
std::vector<nlohmann::json> JournalLines() {
    std::vector<nlohmann::json> lines;
    std::istringstream in(engine::File::ReadAllText(engine::DesktopAnalyticsPlugin::journalPath()));
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST_F(JavaPluginClasses, AnalyticsPluginRecordsEveryCallAndJournalsIt) {
    AndroidJavaClass plugin(engine::kJavaAnalyticsPluginClassName);
    // The second argument is JSON text, but it is passed and journalled as an ordinary string,
    // which is why the expected line holds it with escaped quotes and not as a nested object.
    plugin.CallStatic("DotEvent", "Update_start", R"({"gameFrameCount":3})");
    plugin.CallStatic("DotEvent", "Update_end");
    plugin.CallStatic("ProfileIncrement", "level", 2);
    plugin.CallStatic("SetPrivacyMode", true);
    // Getters are journalled as well, so this is the fifth call and the fifth line.
    std::string ssid = plugin.CallStatic<std::string>("GetSSID");

    auto calls = JavaRuntime::CallsOf(engine::kJavaAnalyticsPluginClassName);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].descriptor, "(Ljava/lang/String;Ljava/lang/String;)V");
    EXPECT_EQ(calls[1].descriptor, "(Ljava/lang/String;)V") << "one argument reaches the one-argument overload";

    // Read before the getters at the end of the test, which would add lines of their own.
    auto lines = JournalLines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["method"], "DotEvent");
    EXPECT_EQ(lines[0]["args"], nlohmann::json::parse(R"(["Update_start","{\"gameFrameCount\":3}"])"));
    EXPECT_EQ(lines[1]["args"].size(), 1u);
    EXPECT_EQ(lines[2]["args"], nlohmann::json::parse(R"(["level",2])"));
    EXPECT_EQ(lines[3]["args"], nlohmann::json::parse("[true]"));
    // The time differs from run to run, so only its type is checked.
    EXPECT_TRUE(lines[4]["time"].is_number_integer());

    EXPECT_FALSE(ssid.empty());
    // The identifier must stay the same between calls, so its value is compared with the earlier
    // one and not with a constant.
    EXPECT_EQ(plugin.CallStatic<std::string>("GetSSID"), ssid) << "one session per run";
    EXPECT_EQ(plugin.CallStatic<std::string>("GetDID"), engine::Application::deviceUniqueIdentifier());
    EXPECT_EQ(plugin.CallStatic<std::string>("GetSdkVersion"), engine::DesktopAnalyticsPlugin::kSdkVersion);
}

TEST_F(JavaPluginClasses, AnalyticsPluginOffersEachMethodWithItsTypes) {
    AndroidJavaClass plugin(engine::kJavaAnalyticsPluginClassName);
    struct Case {
        const char* method;
        JavaArgs args;
    };
    // Each row passes the exact types its overload declares: ProfileIncrement takes an int, and
    // the two privacy and visibility switches take a boolean. DotEvent and StopDurationEvent
    // appear twice because they exist with one and with two arguments.
    const Case voidCalls[] = {
        {"SetUUID", {"u-1"}},
        {"ClearUUID", {}},
        {"ProfileSet", {"k", "v"}},
        {"ProfileSetOnce", {"k", "v"}},
        {"ProfileIncrement", {"k", 1}},
        {"ProfileAppend", {"k", "v"}},
        {"ProfileUnset", {"k"}},
        {"DotEvent", {"e"}},
        {"DotEvent", {"e", "{}"}},
        {"SetHeaderInfo", {"k", "v"}},
        {"RemoveHeaderInfo", {"k"}},
        {"SetPrivacyMode", {false}},
        {"StartDurationEvent", {"e"}},
        {"PauseDurationEvent", {"e"}},
        {"ResumeDurationEvent", {"e"}},
        {"StopDurationEvent", {"e"}},
        {"StopDurationEvent", {"e", "{}"}},
        {"SetDevToolsFloatingButtonVisible", {true}},
    };
    for (const auto& c : voidCalls) {
        SCOPED_TRACE(c.method);
        EXPECT_NO_THROW(plugin.CallStatic(c.method, c.args));
    }
    // One line per row, checked before the failing calls that follow.
    EXPECT_EQ(JournalLines().size(), std::size(voidCalls));
    // The near misses show that nothing is converted: a long is not accepted for an int, nor an
    // int for a boolean.
    EXPECT_EQ(JavaErrorOf([&] { plugin.CallStatic("ProfileIncrement", "k", 1LL); }), "java.lang.NoSuchMethodError");
    EXPECT_EQ(JavaErrorOf([&] { plugin.CallStatic("SetPrivacyMode", 1); }), "java.lang.NoSuchMethodError");
    // A single null still finds the one-argument overload, and is then rejected as an event name.
    EXPECT_EQ(JavaErrorOf([&] { plugin.CallStatic("DotEvent", JavaArgs{nullptr}); }),
              "java.lang.NullPointerException");
}

TEST_F(JavaPluginClasses, AnalyticsPluginWithoutDataDirectoryWritesNoJournal) {
    // Undoes the path chosen in SetUp before the plugin is used, so the call has nowhere to write.
    engine::Application::SetPersistentDataPath("");
    AndroidJavaClass plugin(engine::kJavaAnalyticsPluginClassName);
    EXPECT_NO_THROW(plugin.CallStatic("DotEvent", "e"));
    // The in-memory record does not depend on the journal.
    EXPECT_EQ(JavaRuntime::CallsOf(engine::kJavaAnalyticsPluginClassName).size(), 1u);
    // SetUp merely names this directory; the plugin must not create it.
    EXPECT_FALSE(engine::Directory::Exists(m_dir.Sub("data")));
}

} // namespace
