// The hot-code part of a boot on the shell's own sources: the metadata images
// from the package, the sample game read through the asset layer (from the
// package or from the downloaded files), checked, loaded and entered.
#include "ShellBootFixture.h"

#include "engine/assets/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Debug.h"
#include "engine/platform/MetadataSupplement.h"

namespace vela::test {
namespace {

using engine::CodeLoader;
using engine::LogType;
using engine::ModuleObject;

// Matches at position 0 only, since rfind with a start of 0 cannot look further into the line, so
// text that merely contains the prefix is left out. Log order and duplicates are kept, which lets
// callers compare counts and whole sequences.
std::vector<std::string> LinesStartingWith(const engine::LogCapture& log, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : log.Messages())
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// Version 1.0.0 ships in the package; 1.0.1 came with a resource update and
// lies among the downloaded files, and it is the one that runs.
struct GameRelease {
    // Goes into AddSampleGame and must come back in the game's own Init log line, which proves
    // that this release ran and not another one.
    const char* version;
    // False makes the test add 1.0.0 as the package's own first and then put this version over it.
    // It also picks the suffix of the test's name.
    bool builtIn;
};
// googletest finds this overload by argument-dependent lookup and prints the version in failure
// messages instead of the struct's raw bytes.
void PrintTo(const GameRelease& r, std::ostream* os) { *os << r.version; }

// ShellBootTest also serves plain TEST_F tests, so the parameter is mixed in here rather than in
// the fixture itself.
class SampleGameBoot : public ShellBootTest, public ::testing::WithParamInterface<GameRelease> {};

// Walks through the boot in its real order: metadata images, modules, one frame, entering the
// game, one more frame. Each stage relies on the one before it, so the blocks cannot be reordered.
TEST_P(SampleGameBoot, ModulesAreReadCheckedLoadedAndTheGameEntered) {
    const GameRelease release = GetParam();
    AddAppConfig(true);
    AddAotImages();
    if (!release.builtIn) AddSampleGame("1.0.0", true); // the package's own, superseded in the map below
    AddSampleGame(release.version, release.builtIn);
    SetUpAssetLayer();
    ShellHotCodeSources sources(SettingsWithKey(CodeSignature::ToHex(keys.publicKey)));
    HotCodeLoader loader(sources);
    // The supplement's state is static, and the count of nine below is exact, so images left by an
    // earlier test would break it.
    engine::MetadataSupplement::ResetForTesting();
    engine::LogCapture log;

    loader.TryPatchAotDlls();
    EXPECT_EQ(engine::MetadataSupplement::images().size(), 9u);
    EXPECT_EQ(LinesStartingWith(log, "PatchAotDlls filePath: ").size(), 9u);

    // The list of assemblies is static too, so the test counts what is added to it instead of
    // expecting a total.
    const size_t before = CodeLoader::GetAssemblies().size();
    // Starting the task runs it up to its first wait, so all five log lines can be checked before
    // a frame has passed.
    auto load = host->StartFrameTask(loader.TryLoadHotDlls(kHotfixAssemblyFiles));
    EXPECT_EQ(LinesStartingWith(log, "TryLoadHotDlls filePath: "),
              (std::vector<std::string>{"TryLoadHotDlls filePath: HotDlls/Excel.dll.bytes",
                                        "TryLoadHotDlls filePath: HotDlls/Protocol.dll.bytes",
                                        "TryLoadHotDlls filePath: HotDlls/LvCfg.dll.bytes",
                                        "TryLoadHotDlls filePath: HotDlls/Game.dll.bytes",
                                        "TryLoadHotDlls filePath: HotDlls/Battle.dll.bytes"}));
    ASSERT_EQ(CodeLoader::GetAssemblies().size(), before + 5);
    // The load task waits one frame after its last module; it has to be over before the game is
    // entered.
    engine::Engine::Instance().RunFrames(1);
    ASSERT_FALSE(load.IsRunning());

    auto enter = host->StartFrameTask(loader.EnterGame());
    EXPECT_TRUE(log.Contains(std::string("TheGame.Init: game version ") + release.version +
                             ", res version 1.0.1.2, protocol 3, 10000 levels"));
    // The whole list is compared, so this also shows that the launch panel has not been closed
    // yet: TryCloseUIPanelLaunch is missing here and appears after the next frame.
    EXPECT_EQ(app.calls, (std::vector<std::string>{"GetResVersion", "GetDeviceId", "GetAssembly Excel",
                                                   "GetAssembly Protocol", "GetAssembly LvCfg"}));
    EXPECT_NE(engine::GameObject::Find("UICanvas/UIPanelMain"), nullptr) << "the first screen's panel from its bundle";

    // Entering needs this frame to finish. The first screen's start, the closing of the launch
    // panel and the first battle are checked after it.
    engine::Engine::Instance().RunFrames(1);
    EXPECT_FALSE(enter.IsRunning());
    EXPECT_EQ(app.calls.back(), "TryCloseUIPanelLaunch") << "closed by the game when its screen started";
    EXPECT_TRUE(log.Contains("TheGame: first screen \"Sample game\" ready"));
    EXPECT_TRUE(log.Contains("TheGame: first battle, Meadow: victory in")) << "Battle, loaded after Game, is used";
    auto audio = engine::GameObject::Find("AudioManagerUpdater");
    ASSERT_NE(audio, nullptr) << "the game's audio manager is up";
    // Fatal on a mismatch, because the next line takes child 0, the music channel, without another
    // check.
    ASSERT_EQ(audio->transform()->children().size(), 2u);
    auto music = audio->transform()->children()[0]->gameObject();
    EXPECT_EQ(music->name(), "Audio/Theme.ogg") << "the music channel, labelled with what it plays";
    auto source = music->GetComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying()) << "the main screen's music";
    EXPECT_TRUE(source->loop());
    ASSERT_NE(source->clip(), nullptr);
    // The clip is called Theme, while the channel object above carries the path with folder and
    // extension.
    EXPECT_EQ(source->clip()->name(), "Theme");
    EXPECT_FALSE(engine::Application::quitRequested()) << "quitting is the demo's setting";
    EXPECT_TRUE(log.Messages(LogType::Error).empty());

    // Reaches the game by name through the loaded assembly, as the test is not linked to its
    // types. std::get throws if a call returns another kind of value, which fails the test as
    // well. A count of 1 means that entering initialised the game once.
    const engine::AssemblyType* type = HotCodeLoader::GetAssembly("Game")->GetType("TheGame");
    EXPECT_EQ(std::get<int64_t>(std::get<ModuleObject>(type->CallStatic("GetInstance")).Call("GetInitCount")), 1);
}

// googletest allows only letters, digits and underscores in parameter names, so the dots of the
// version cannot be used as they are.
INSTANTIATE_TEST_SUITE_P(Releases, SampleGameBoot,
                         ::testing::Values(GameRelease{"1.0.0", true}, GameRelease{"1.0.1", false}),
                         [](const auto& info) { return info.param.builtIn ? "BuiltIn_1_0_0" : "Downloaded_1_0_1"; });

// Adds no metadata images and skips TryPatchAotDlls: loading and entering the modules does not
// depend on that step here.
TEST_F(ShellBootTest, TheDemoSettingHasTheGameAskThePlayerToQuit) {
    AddAppConfig(true);
    AddSampleGame("1.0.0", true, /*quitWhenFirstScreenReady=*/true);
    SetUpAssetLayer();
    ShellHotCodeSources sources(SettingsWithKey(CodeSignature::ToHex(keys.publicKey)));
    HotCodeLoader loader(sources);
    host->StartFrameTask(loader.TryLoadHotDlls(kHotfixAssemblyFiles));
    engine::Engine::Instance().RunFrames(1);
    // Capturing starts after the load, so the log holds just what entering the game writes.
    engine::LogCapture log;
    host->StartFrameTask(loader.EnterGame());
    // EnterGame has already run up to its first wait here, so a request made too early would show.
    EXPECT_FALSE(engine::Application::quitRequested()) << "not before the first screen is up";
    engine::Engine::Instance().RunFrames(1);
    EXPECT_TRUE(engine::Application::quitRequested());
    EXPECT_TRUE(log.Contains("TheGame: quitting, as the game's settings ask"));
}

// A downloaded module that was changed on disk after it was signed, a
// signature that the update did not bring, and settings without a usable key:
// the module is refused before it runs, the game is never entered.
TEST_F(ShellBootTest, ADownloadedModuleThatDoesNotCheckIsRefused) {
    struct Case {
        const char* name;
        // A single dash stands for a build with no key at all, because the empty string is already
        // taken.
        std::string publicKeyHex; // empty: the test pair's
        // Damages the map or the stored files after they have been added.
        std::function<void()> spoil;
        // Searched for inside the error line, so it need not be the whole text.
        const char* reason;
    };
    // A well-formed pair, so the key itself is accepted and the refusal comes from the signature
    // not matching.
    const Ed25519KeyPair otherKeys = CodeSignature::GenerateKeyPair();
    // The map uses lower-case paths, while the loader's messages keep the mixed case of
    // HotDlls/Game.dll.bytes.
    const std::string gamePath = "RawFiles/hotdlls/game.dll.bytes";
    const Case cases[] = {
        {"module changed on disk", "",
         [&] {
             engine::Bytes changed = BuiltModule("1.0.1", "Game.dll.bytes");
             // Flips a single bit and keeps the length: a byte 0x41 would become 0x61.
             changed[changed.size() / 2] ^= 0x20;
             // Encrypted with the key and IV from Config, so what differs is the content, not the
             // form in which the file is stored.
             engine::File::WriteAllBytes(StoredPath(gamePath),
                                         EncryptUtility::AesEncrypt(changed, Config::aesKey(), Config::aesIV()));
         },
         "HotDlls/Game.dll.bytes: \"HotDlls/Game.dll.bytes\" is not the file the installed manifest names"},
        {"signature not in the manifest", "", [&] { m_map.erase(gamePath + ".sig"); },
         "HotDlls/Game.dll.bytes: its signature HotDlls/Game.dll.bytes.sig cannot be read"},
        {"key of another pair", CodeSignature::ToHex(otherKeys.publicKey), [] {},
         "HotDlls/Excel.dll.bytes: its signature HotDlls/Excel.dll.bytes.sig does not match the module"},
        {"no key in the settings", "-", [] {}, "HotDlls/Excel.dll.bytes: the build has no public key for hot code"},
        {"key that is not hexadecimal", "zz", [] {},
         "HotDlls/Excel.dll.bytes: the build's public key for hot code is not usable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty map; otherwise the signature entry erased by one case, or
        // files added by it, would carry over into the next.
        m_map.clear();
        AddAppConfig(true);
        AddSampleGame("1.0.0", true);
        // Only the entry module came with the update.
        AddSignedModule("Game.dll.bytes", BuiltModule("1.0.1", "Game.dll.bytes"), false);
        // Has to follow the calls that add the files, since it changes what they made, and comes
        // before the asset layer is set up.
        c.spoil();
        SetUpAssetLayer();
        // Empty gives the test pair's key, a dash gives an empty key, and anything else, such as
        // "zz", is passed on unchanged.
        const std::string keyHex = c.publicKeyHex.empty() ? CodeSignature::ToHex(keys.publicKey)
                                   : c.publicKeyHex == "-" ? std::string() : c.publicKeyHex;
        ShellHotCodeSources sources(SettingsWithKey(keyHex));
        HotCodeLoader loader(sources);
        const size_t before = CodeLoader::GetAssemblies().size();
        engine::LogCapture log;
        std::exception_ptr error;
        // Catching keeps the task's exception in error, so its message can be compared with the
        // logged line below.
        host->StartFrameTask(Catching(loader.TryLoadHotDlls(kHotfixAssemblyFiles), error));

        const std::string refused = "TryLoadHotDlls refused HotDlls/";
        const auto errors = log.Messages(LogType::Error);
        // Fatal on a mismatch, because errors[0] is read next. One entry also means that the
        // refusal is not logged twice.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind(refused, 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
        EXPECT_EQ(Message(error), errors[0]);
        // Excel, Protocol and LvCfg come before Game and may have been loaded in the cases that
        // spoil Game, so the loop looks for that one name instead of expecting no new assembly.
        for (size_t i = before; i < CodeLoader::GetAssemblies().size(); ++i)
            EXPECT_NE(CodeLoader::GetAssemblies()[i]->name(), "Game") << "the refused module never runs";
    }
}

// The empty key would make a load fail if modules were checked, so ending without an error shows
// that the runtime flag is looked at first.
TEST_F(ShellBootTest, WithoutHotCodeRuntimeNothingIsReadFromTheResources) {
    AddAppConfig(false); // and no metadata image, module or map at all
    ShellHotCodeSources sources(SettingsWithKey(""));
    HotCodeLoader loader(sources);
    engine::MetadataSupplement::ResetForTesting();
    engine::LogCapture log;
    EXPECT_NO_THROW(loader.TryPatchAotDlls());
    // Not running straight after the start: without the runtime the task does not even wait its
    // one frame.
    auto load = host->StartFrameTask(loader.TryLoadHotDlls(kHotfixAssemblyFiles));
    EXPECT_FALSE(load.IsRunning());
    EXPECT_TRUE(engine::MetadataSupplement::images().empty());
    EXPECT_FALSE(log.Contains("PatchAotDlls"));
    EXPECT_FALSE(log.Contains("TryLoadHotDlls"));
}

// The asset layer is not set up, as the images are read from the built-in resources. App.dll is
// the first image asked for, so it is the one named.
TEST_F(ShellBootTest, AMissingMetadataImageIsAnError) {
    AddAppConfig(true);
    ShellHotCodeSources sources(SettingsWithKey(""));
    HotCodeLoader loader(sources);
    try {
        loader.TryPatchAotDlls();
        // Reached only if nothing was thrown; an exception of another type would leave the try
        // block and fail the test too.
        ADD_FAILURE() << "the package has no images";
    } catch (const engine::FileNotFoundException& e) {
        EXPECT_STREQ(e.what(), "the built-in resource \"AOTDlls/App.dll\" is missing");
    }
}

} // namespace
} // namespace vela::test
