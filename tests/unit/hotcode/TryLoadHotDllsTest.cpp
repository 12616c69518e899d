/*
 * Drives the loader's TryLoadHotDlls over in-memory sources and checks which modules end up
 * loaded, what was read and how the task ends. A module's bytes are read, then its signature, and
 * the module is loaded before the next one is touched, so a failure leaves the earlier modules
 * loaded and the later ones unread. All loading happens inside StartFrameTask, which is why the
 * tests can look at results before running a frame. Loaded assemblies are counted from a size
 * taken just before the start.
 */
#include "HotCodeFixture.h"

#include "engine/core/Debug.h"

namespace vela::test {
namespace {

using engine::CodeLoader;
using engine::LogType;

class TryLoadHotDllsTest : public HotCodeTest {};

TEST_F(TryLoadHotDllsTest, TheFiveModulesAreLoadedFromBytesInOrderWithinOneFrame) {
    AddGame("1.0.0");
    const size_t before = CodeLoader::GetAssemblies().size();
    engine::LogCapture log;
    // The task runs up to its first wait inside this call, so the checks that follow need no
    // RunFrames.
    auto task = host->StartFrameTask(loader.TryLoadHotDlls(kHotfixAssemblyFiles));

    // Everything is loaded before the task's first wait.
    EXPECT_EQ(LoadedSince(before), (std::vector<std::string>{"Excel", "Protocol", "LvCfg", "Game", "Battle"}));
    std::vector<std::string> lines;
    // rfind with position 0 matches only at the start of the line, so this keeps lines that begin
    // with the prefix and drops other log output.
    for (const std::string& line : log.Messages())
        if (line.rfind("TryLoadHotDlls", 0) == 0) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "TryLoadHotDlls filePath: HotDlls/Excel.dll.bytes",
                         "TryLoadHotDlls filePath: HotDlls/Protocol.dll.bytes",
                         "TryLoadHotDlls filePath: HotDlls/LvCfg.dll.bytes",
                         "TryLoadHotDlls filePath: HotDlls/Game.dll.bytes",
                         "TryLoadHotDlls filePath: HotDlls/Battle.dll.bytes",
                     }));
    // Each module, then its signature, through the asset layer.
    std::vector<std::string> reads;
    // Five modules give ten reads: Excel, Excel's signature, Protocol, Protocol's signature and so
    // on. Reading all modules first and the signatures afterwards would fail here.
    for (const std::string& file : kHotfixAssemblyFiles) {
        reads.push_back("HotDlls/" + file);
        reads.push_back("HotDlls/" + file + ".sig");
    }
    EXPECT_EQ(sources.reads, reads);
    // Game is fourth in the list, hence offset 3. moduleName() holds the path the bytes were
    // loaded under, whereas name() gives the simple name "Game".
    EXPECT_EQ(CodeLoader::GetAssemblies()[before + 3]->moduleName(), "HotDlls/Game.dll.bytes");
    EXPECT_TRUE(log.Messages(LogType::Error).empty());

    ASSERT_TRUE(task.IsRunning()) << "the task waits one frame after loading";
    engine::Engine::Instance().RunFrames(1);
    EXPECT_FALSE(task.IsRunning());
}

// A one-module game: the package's list is loaded, exactly and in its order,
// and each of its modules is checked as the default ones are.
TEST_F(TryLoadHotDllsTest, ThePackagesOwnModuleListIsLoadedInsteadOfTheDefaultOneEachModuleStillChecked) {
    AddGame("1.0.0");
    // Game comes before Excel here, the reverse of the default list, so a loader that merely
    // filtered the default list would load them in the wrong order.
    sources.ownModules = std::vector<std::string>{"Game.dll.bytes", "Excel.dll.bytes"};
    const size_t before = CodeLoader::GetAssemblies().size();
    auto task = host->StartFrameTask(loader.TryLoadHotDlls(kHotfixAssemblyFiles));
    EXPECT_EQ(LoadedSince(before), (std::vector<std::string>{"Game", "Excel"}));
    EXPECT_EQ(sources.reads, (std::vector<std::string>{"HotDlls/Game.dll.bytes", "HotDlls/Game.dll.bytes.sig",
                                                       "HotDlls/Excel.dll.bytes", "HotDlls/Excel.dll.bytes.sig"}))
        << "nothing of the default list is read";
    engine::Engine::Instance().RunFrames(1);
    EXPECT_FALSE(task.IsRunning());
}

TEST_F(TryLoadHotDllsTest, AModuleOfThePackagesOwnListWithoutAGoodSignatureIsRefused) {
    // LvCfg's bytes are signed correctly under the name Rules, then one bit of the signature's
    // first byte is flipped. The signature is thus the reason for the refusal, not an absent file
    // or unreadable module.
    sources.AddSignedModule("HotDlls/Rules.dll.bytes", BuiltModule("1.0.0", "LvCfg.dll.bytes"), keys.privateKey);
    sources.raw["HotDlls/Rules.dll.bytes.sig"][0] ^= 1;
    sources.ownModules = std::vector<std::string>{"Rules.dll.bytes"};
    const size_t before = CodeLoader::GetAssemblies().size();
    std::exception_ptr error;
    // Catching stores the exception through a reference, so `error` must outlive the task. The
    // refusal happens before any wait, and `error` is therefore already set on the next line.
    host->StartFrameTask(Catching(loader.TryLoadHotDlls(kHotfixAssemblyFiles), error));
    EXPECT_EQ(Message(error),
              "TryLoadHotDlls refused HotDlls/Rules.dll.bytes: its signature HotDlls/Rules.dll.bytes.sig does not match the module");
    EXPECT_TRUE(LoadedSince(before).empty());
}

TEST_F(TryLoadHotDllsTest, WithoutHotCodeRuntimeItEndsAtOnceReadingNothing) {
    AddGame("1.0.0");
    sources.hotCodeRuntime = false;
    const size_t before = CodeLoader::GetAssemblies().size();
    engine::LogCapture log;
    // The modules are present and signed, so only the runtime flag can explain that nothing is
    // read. The task also skips its one-frame wait and is over when this call returns.
    auto task = host->StartFrameTask(loader.TryLoadHotDlls(kHotfixAssemblyFiles));
    EXPECT_FALSE(task.IsRunning()) << "no frame is waited";
    EXPECT_TRUE(sources.reads.empty());
    EXPECT_TRUE(LoadedSince(before).empty());
    EXPECT_FALSE(log.Contains("TryLoadHotDlls"));
}

// Each case spoils what the third module (LvCfg) comes with: the two before
// it load, it and those after it do not, and the boot's task ends with an
// error line naming it.
TEST_F(TryLoadHotDllsTest, AModuleWithoutAGoodSignatureIsRefused) {
    const std::string kPath = "HotDlls/LvCfg.dll.bytes";
    const std::string kSig = kPath + ".sig";
    // Signatures made with this pair are well formed but do not verify against sources.publicKey,
    // which comes from the fixture's own keys.
    const Ed25519KeyPair otherKeys = CodeSignature::GenerateKeyPair();
    struct Case {
        const char* name;
        std::function<void()> spoil;
        const char* reason;
    };
    // The lambdas capture by reference and run only after AddGame has refilled the sources, so
    // each one spoils a complete, good set. An Ed25519 signature is 64 bytes long, so resizing to
    // 63 drops just the last byte. A missing signature is the one case with a different reason,
    // since the read error is quoted in the message.
    const Case cases[] = {
        {"module changed after signing", [&] { sources.raw[kPath][200] ^= 0x01; }, "does not match the module"},
        {"signature changed", [&] { sources.raw[kSig][5] ^= 0x80; }, "does not match the module"},
        {"signature missing", [&] { sources.raw.erase(kSig); }, "cannot be read (no raw file 'HotDlls/LvCfg.dll.bytes.sig')"},
        {"signature cut short", [&] { sources.raw[kSig].resize(63); }, "does not match the module"},
        {"signature of another module", [&] { sources.raw[kSig] = sources.raw["HotDlls/Excel.dll.bytes.sig"]; },
         "does not match the module"},
        {"signed with another key",
         [&] { sources.AddSignedModule(kPath, sources.raw[kPath], otherKeys.privateKey); },
         "does not match the module"},
        {"module replaced and signed with another key",
         [&] { sources.AddSignedModule(kPath, BuiltModule("1.0.0", "Battle.dll.bytes"), otherKeys.privateKey); },
         "does not match the module"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing removes what the previous case spoiled or replaced; AddGame then puts all five
        // modules and signatures back.
        sources.raw.clear();
        AddGame("1.0.0");
        c.spoil();
        // Taken anew for each case, so Excel and Protocol loaded by earlier cases are not counted
        // again.
        const size_t before = CodeLoader::GetAssemblies().size();
        engine::LogCapture log;
        std::exception_ptr error;
        auto task = host->StartFrameTask(Catching(loader.TryLoadHotDlls(kHotfixAssemblyFiles), error));
        EXPECT_FALSE(task.IsRunning()) << "the task ends at the refused module";
        EXPECT_EQ(LoadedSince(before), (std::vector<std::string>{"Excel", "Protocol"}));
        // Must stop the test when no error was stored, because rethrowing a null exception_ptr is
        // undefined behaviour.
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), engine::CryptographicException);
        const std::string expected = "TryLoadHotDlls refused HotDlls/LvCfg.dll.bytes: its signature " + kSig + " " + c.reason;
        // Only the start of the message is compared, so text may follow the reason.
        EXPECT_EQ(Message(error).rfind(expected, 0), 0u) << Message(error);
        const auto errors = log.Messages(LogType::Error);
        // An ASSERT because errors[0] is read next and needs at least one entry.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], Message(error));
        // The path of a module is logged when its turn comes, so the absence of Game, which
        // follows LvCfg, shows that the loop stopped.
        EXPECT_FALSE(log.Contains("HotDlls/Game.dll.bytes")) << "nothing after the refused module is read";
    }
}

TEST_F(TryLoadHotDllsTest, WithoutAPublicKeyNoModuleIsLoaded) {
    AddGame("1.0.0");
    // All signatures are still good, yet the first module, Excel, is already refused: an empty key
    // does not switch the check off.
    sources.publicKey.clear();
    const size_t before = CodeLoader::GetAssemblies().size();
    engine::LogCapture log;
    std::exception_ptr error;
    host->StartFrameTask(Catching(loader.TryLoadHotDlls(kHotfixAssemblyFiles), error));
    EXPECT_TRUE(LoadedSince(before).empty());
    EXPECT_EQ(Message(error), "TryLoadHotDlls refused HotDlls/Excel.dll.bytes: the build has no public key for hot code");
    EXPECT_TRUE(log.Contains(LogType::Error, "HotDlls/Excel.dll.bytes"));
}

TEST_F(TryLoadHotDllsTest, AMissingOrUnloadableModuleEndsTheTask) {
    struct Case {
        const char* name;
        std::function<void()> spoil;
        std::vector<std::string> loaded;
        const char* fragment;
    };
    // These failures lie outside the signature check. The four bytes starting with 'M', 'Z' are
    // properly signed, so they pass it and fail only on loading. In the last case Excel's bytes
    // under LvCfg's path also verify, and the name clash is found after loading, which is why
    // "Excel" appears twice in the expected list.
    const Case cases[] = {
        {"module missing", [&] { sources.raw.erase("HotDlls/Game.dll.bytes"); },
         {"Excel", "Protocol", "LvCfg"}, "no raw file 'HotDlls/Game.dll.bytes'"},
        {"signed bytes that are no module",
         [&] { sources.AddSignedModule("HotDlls/Protocol.dll.bytes", {'M', 'Z', 0, 0}, keys.privateKey); },
         {"Excel"}, "module 'HotDlls/Protocol.dll.bytes' cannot be loaded: not an ELF shared object"},
        {"a signed module standing in under another module's name",
         [&] { sources.AddSignedModule("HotDlls/LvCfg.dll.bytes", sources.raw["HotDlls/Excel.dll.bytes"], keys.privateKey); },
         {"Excel", "Protocol", "Excel"},
         "TryLoadHotDlls refused HotDlls/LvCfg.dll.bytes: an assembly named 'Excel' is already loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sources.raw.clear();
        AddGame("1.0.0");
        c.spoil();
        const size_t before = CodeLoader::GetAssemblies().size();
        std::exception_ptr error;
        auto task = host->StartFrameTask(Catching(loader.TryLoadHotDlls(kHotfixAssemblyFiles), error));
        EXPECT_FALSE(task.IsRunning());
        EXPECT_EQ(LoadedSince(before), c.loaded);
        // Searched anywhere in the message, since these errors do not share one prefix: a missing
        // module surfaces with the source's own text, a name clash with the loader's "refused"
        // wording.
        EXPECT_NE(Message(error).find(c.fragment), std::string::npos) << Message(error);
    }
}

} // namespace
} // namespace vela::test
