// respack: builds resource versions and gets them to packages and servers.
//
//   respack build | install | publish | keygen   (respack COMMAND --help)
//
// Every mistake in the input ends the run with one line "respack: ..." and
// exit code 1; a wrong command line with exit code 2.
#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/BuildSettings.h"
#include "cli/CommandLine.h"
#include "tools/respack/PackDescription.h"
#include "tools/respack/PackError.h"
#include "tools/respack/NewBuildSettings.h"
#include "tools/respack/PackageInstaller.h"
#include "tools/respack/SigningKeys.h"
#include "tools/respack/VersionBuilder.h"
#include "tools/respack/VersionPublisher.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace {

// What one run was asked to do: the options of every command, as given.
struct Request {
    // Shared between commands: `out` serves build and keygen, `version` serves install and
    // publish, `signingKey` serves build and publish. One run executes one command, so the sharing
    // causes no clash. An empty `settings` or `signingKey` means the option was not given.
    std::string desc, tree, out, settings, signingKey, version, package, serverRoot;
    // Optional because 0 is a valid build time and could not stand for "not given".
    std::optional<int32_t> time;
    // Unset means the option was absent, which Publish must tell apart from a given value: a
    // present `builtIn` or `patchFromLast` is an explicit request for patches.
    std::optional<std::string> channel, asVersion, builtIn;
    std::optional<int> patchFromLast;
    bool noPatches = false;
    bool clean = false;
    bool force = false;
    bool allowLower = false;
};

// What respack calls the settings it was given or built with, in its messages.
constexpr const char* kBuiltInSettingsName = "built into respack";

// The --settings file, or the settings respack was built with (the same the
// player of this build carries, so that nothing is read from a path fixed at
// build time and a copied or moved prefix keeps working).
vela::BuildSettings SettingsOf(const std::string& settingsFile) {
    // Both sources sit inside the try, so a settings error of the engine's type reaches main as a
    // PackError that says what was being loaded.
    try {
        if (settingsFile.empty()) return vela::BuildSettings::Instance();
        return vela::BuildSettings::LoadFromFile(settingsFile);
    } catch (const engine::Exception& e) {
        throw respack::PackError(std::string("cannot use the build settings: ") + e.what());
    }
}

// Takes the same empty-means-built-in rule as SettingsOf, so that a message names the settings
// really used. Change the two together.
std::string SettingsName(const std::string& settingsFile) {
    return settingsFile.empty() ? std::string(kBuiltInSettingsName) : settingsFile;
}

// The --signing-key given, checked against the public key the player trusts; none without the option.
std::optional<vela::Bytes> TrustedSigningKey(const Request& args, const std::string& settingsName, const std::string& trustedKey) {
    // No option is not an error here. The caller decides whether it can go on without a key.
    if (args.signingKey.empty()) return std::nullopt;
    vela::Bytes signingKey = respack::LoadSigningKey(args.signingKey);
    // Modules and manifests signed with a key the shell does not trust would never be taken.
    if (!trustedKey.empty() && !respack::SigningKeyMatches(signingKey, trustedKey))
        throw respack::PackError("the signing key " + args.signingKey + " does not belong to the public key of the build settings " +
                                 settingsName + " (\"hotCodeSigningPublicKey\"): the shell would refuse its modules");
    // Reached when the key matches, or when the settings hold no public key and there was nothing
    // to compare it with.
    return signingKey;
}

// Description warnings are printed before the build starts, so they are seen even when a later
// step throws. Warnings go to stderr and results to stdout, which keeps the two apart for scripts.
int Build(const Request& args) {
    respack::PackDescription description = respack::PackDescription::LoadFromFile(args.desc);
    for (const auto& w : description.warnings) std::fprintf(stderr, "respack: warning: %s\n", w.c_str());
    respack::BuildOptions options;
    options.treeDir = args.tree;
    options.outDir = args.out;
    options.clean = args.clean;
    // A given --time replaces the clock, 0 included, because the test is for presence and not for
    // a non-zero value.
    options.now = args.time ? *args.time : static_cast<int32_t>(std::time(nullptr));
    // Loaded once, so the cipher key and the public key that the signing key is checked against
    // come from the same settings.
    const vela::BuildSettings settings = SettingsOf(args.settings);
    options.aesKey = settings.aesKey();
    options.aesIV = settings.aesIV();
    options.signingKey = TrustedSigningKey(args, SettingsName(args.settings), settings.hotCodeSigningPublicKey());

    respack::BuiltVersion built = respack::BuildVersion(description, options);
    for (const auto& w : built.warnings) std::fprintf(stderr, "respack: warning: %s\n", w.c_str());
    // The casts give printf exactly the type that %lld reads, whatever integer type the field has.
    std::printf("built resource version %s (channel %s): %zu files, %lld bytes\n", description.resVersion.c_str(),
                description.channel.c_str(), built.files.size(), static_cast<long long>(built.totalBytes));
    std::printf("manifest: %s\n", built.manifestPath.c_str());
    return 0;
}

int Install(const Request& args) {
    respack::InstalledVersion installed = respack::InstallIntoPackage(args.version, args.package);
    for (const auto& w : installed.warnings) std::fprintf(stderr, "respack: warning: %s\n", w.c_str());
    std::printf("installed %d files into %s\n", installed.files, installed.resDir.c_str());
    // A missing AppConfig record is not a failure: the files are installed, the user is told what
    // the record needs, and the exit code stays 0.
    if (installed.appConfigUpdated) std::printf("the package's AppConfig record now reads builtInResType 1 (Versioned)\n");
    else std::printf("the package has no AppConfig record yet: give it builtInResType 1 (Versioned)\n");
    return 0;
}

// Settles the key and the patch options first and then hands everything to PublishVersion, so a
// contradiction in the options stops the run before the server's folder is touched.
int Publish(const Request& args) {
    // Signs only with a key the player trusts, as build does.
    std::optional<vela::Bytes> signingKey;
    // Loaded even without --signing-key, so unusable settings stop an unsigned publish too.
    const vela::BuildSettings settings = SettingsOf(args.settings);
    if (!args.signingKey.empty()) signingKey = TrustedSigningKey(args, SettingsName(args.settings), settings.hotCodeSigningPublicKey());
    // Patches come with every signed publish: their index is signed with the same key as the manifest.
    std::optional<respack::PatchOptions> patches;
    // Presence counts, not the value: --no-patches with --patch-from-last 3 is refused although 3
    // is the number the help gives as default, and so is --patch-from-last 0.
    if (args.noPatches && (args.builtIn || args.patchFromLast))
        throw respack::PackError("--no-patches and --built-in or --patch-from-last contradict each other");
    // Without a key a plain publish goes on and leaves patches out. The error is for a user who
    // asked for them, who would otherwise get none without being told.
    if (!signingKey && (args.builtIn || args.patchFromLast))
        throw respack::PackError("patches are listed in an index signed like the manifest: give --signing-key");
    // Left unset, `patches` tells PublishVersion to make no patches, compressed copies or index.
    if (signingKey && !args.noPatches) {
        patches.emplace();
        // Without the option the default inside PatchOptions holds. The "3" in the option's help
        // is separate text, so change both together.
        if (args.patchFromLast) patches->lastVersions = *args.patchFromLast;
        patches->builtInDir = args.builtIn;
        patches->aesKey = settings.aesKey();
        patches->aesIV = settings.aesIV();
    }
    // `channel` and `asVersion` have the same type and stand side by side: swapping them would
    // still compile.
    respack::PublishedVersion published =
        respack::PublishVersion(args.version, args.serverRoot, args.channel, args.asVersion, signingKey, args.allowLower, patches);
    for (const auto& w : published.warnings) std::fprintf(stderr, "respack: warning: %s\n", vela::cli::Printable(w).c_str());
    std::printf("published resource version %s to channel %s: %d files copied, %d already there\n",
                published.hotVersion.c_str(), published.channel.c_str(), published.copied, published.kept);
    // Tested first because a kept index has a name too and would otherwise fall into the branch
    // that reports new patches. With no index, neither branch prints.
    if (published.patchIndexKept) {
        std::printf("patch index: %s (already there, kept)\n", published.patchIndexName.c_str());
    } else if (!published.patchIndexName.empty()) {
        std::string bases;
        // The separator is chosen before the append, while `bases` is still empty on the first
        // pass: "1.0.1" and "1.0.2" become "1.0.1, 1.0.2".
        for (const auto& b : published.patchBases) bases += (bases.empty() ? "" : ", ") + b;
        // No bases does not mean an empty index: compressed copies need no earlier version, so
        // their counts are printed either way.
        std::printf("patch index: %s: %d patches (%lld bytes) from %s, %d compressed copies (%lld bytes); %d written, %d already there\n",
                    published.patchIndexName.c_str(), published.patches, static_cast<long long>(published.patchBytes),
                    bases.empty() ? "no earlier version" : vela::cli::Printable(bases).c_str(), published.compressed,
                    static_cast<long long>(published.compressedBytes), published.patchFilesWritten, published.patchFilesKept);
    }
    std::printf("offer: %s\n", published.offerPath.c_str());
    std::printf("answer: %s\n", published.answerPath.c_str());
    std::printf("hot_version: %s\n", published.hotVersion.c_str());
    std::printf("md5_ver: %s\n", published.md5Ver.c_str());
    std::printf("md5_pro: %lld\n", static_cast<long long>(published.md5Pro));
    return 0;
}

int Keygen(const Request& args) {
    // Refused before any key is made, so that a refusal leaves nothing half done.
    if (!args.settings.empty() && !args.force && engine::File::Exists(args.settings))
        throw respack::PackError("the build settings " + args.settings + " are already there (use --force to replace them)");
    // The same --force covers the key files here and the settings file below. The public key
    // returned is what ties the new settings to this pair.
    respack::GeneratedKeys keys = respack::GenerateSigningKeys(args.out, args.force);
    std::printf("private key: %s (keep it out of packages and servers)\n", keys.privateKeyPath.c_str());
    std::printf("public key:  %s\n", keys.publicKeyPath.c_str());
    // Without a settings file to write, the public key is printed as a JSON member, ready to paste
    // into existing settings.
    if (args.settings.empty()) {
        std::printf("put into the build settings: \"hotCodeSigningPublicKey\": \"%s\"\n", keys.publicKeyHex.c_str());
        return 0;
    }
    respack::WriteNewBuildSettings(args.settings, keys.publicKeyHex, args.force);
    std::printf("build settings: %s (a new cipher key and this public key; build the player with them:\n"
                "  make release SETTINGS=%s)\n",
                vela::cli::Printable(args.settings).c_str(), vela::cli::Printable(args.settings).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app("Builds resource versions and gets them to packages and servers.", "respack");
    vela::cli::Prepare(app, std::string(vela::cli::kExitCodesHelp) + "\nrun 'respack COMMAND --help' for the options of a command");
    // Exactly one command must be given. The dispatch at the end of main relies on it.
    app.require_subcommand(1);
    // The options below are bound to these variables by reference and filled during parsing, so
    // the variables must live until Parse has returned.
    Request r;
    // Parsed into a plain local and copied into the request afterwards if the option was given.
    // `channel`, `asVersion`, `patchFromLast` and `builtIn` go the same way.
    int64_t time = 0;
    std::string channel, asVersion;

    CLI::App* build = app.add_subcommand("build", "builds a resource version from an authoring tree into a version folder");
    build->add_option("--desc", r.desc, "the description of the version (JSON)")->required()->type_name("FILE");
    build->add_option("--tree", r.tree, "the authoring tree (Assets/, RawFiles/)")->required()->type_name("DIR");
    build->add_option("--out", r.out, "the version folder to write; must be empty or missing")->required()->type_name("DIR");
    build->add_option("--settings", r.settings, "the build settings (AES key, trusted signing key; docs/installing.md)")
        ->type_name("FILE")
        ->default_str(std::string("the settings ") + kBuiltInSettingsName);
    build->add_option("--signing-key", r.signingKey, "the private key that signs hot modules (respack keygen)")->type_name("FILE");
    // The range check, 0 to 2147483647, is what makes the later cast to int32_t lossless.
    CLI::Option* timeOption = build->add_option("--time", time, "the build time, seconds since 1970")
                                  ->check(vela::cli::Number(0, INT32_MAX))
                                  ->default_str("now");
    build->add_flag("--clean", r.clean, "empty a non-empty --out first");

    CLI::App* install = app.add_subcommand("install", "lays a version folder into an app package as its built-in resources (MyRes/)");
    install->add_option("--version", r.version, "the version folder (respack build --out)")->required()->type_name("DIR");
    install->add_option("--package", r.package, "the app package folder")->required()->type_name("DIR");

    CLI::App* publish = app.add_subcommand(
        "publish", "copies a version to ROOT/<channel>/, writes ROOT/_offers/<channel>.json and prints the md5_ver\n"
                   "and md5_pro values that the version-check service offers");
    publish->add_option("--version", r.version, "the version folder (respack build --out)")->required()->type_name("DIR");
    publish->add_option("--server-root", r.serverRoot, "the server's root folder")->required()->type_name("DIR");
    CLI::Option* channelOption =
        publish->add_option("--channel", channel, "the channel")->type_name("NAME")->default_str("the version's own");
    CLI::Option* asVersionOption =
        publish->add_option("--as-version", asVersion, "publish the folder's content under a new, higher version (a rollback)")
            ->type_name("VERSION");
    publish->add_option("--signing-key", r.signingKey, "the private key that signs the manifest again for --as-version, and the patch index")
        ->type_name("FILE");
    publish->add_option("--settings", r.settings, "the build settings whose public key --signing-key must match")
        ->type_name("FILE")
        ->default_str(std::string("the settings ") + kBuiltInSettingsName);
    // This initial value does not reach Publish: the variable is copied into the request only when
    // the option was given.
    int patchFromLast = 3;
    std::string builtIn;
    CLI::Option* patchFromLastOption =
        publish->add_option("--patch-from-last", patchFromLast,
                            "with --signing-key: make patches from the last K versions published on the channel")
            ->check(vela::cli::Number(0, 16))
            ->type_name("K")
            ->default_str("3");
    CLI::Option* builtInOption =
        publish->add_option("--built-in", builtIn, "with --signing-key: also make patches from this version folder (the package's built-in one)")
            ->type_name("DIR");
    publish->add_flag("--no-patches", r.noPatches, "publish no patches, compressed copies or patch index");
    publish->add_flag("--allow-lower", r.allowLower,
                      "offer a version lower than the one offered now (new players would get it; to roll back, use --as-version)");

    CLI::App* keygen = app.add_subcommand("keygen", "makes the key pair that signs hot modules");
    keygen->add_option("--out", r.out, "the folder for the two key files")->required()->type_name("DIR");
    // An output path here, while build and publish read their settings from the option of the same
    // name.
    keygen->add_option("--settings", r.settings,
                       "also write a new build settings file: a fresh cipher key and vector and this public key")
        ->type_name("FILE");
    keygen->add_flag("--force", r.force, "replace keys (and settings) that are there");

    // A new command must be added to this list as well, or the check below rejects its name as
    // unknown before the parser sees it.
    const std::vector<CLI::App*> commands{build, install, publish, keygen};
    for (CLI::App* command : commands) command->footer(vela::cli::kExitCodesHelp);
    // CLI11 would only say that a command is required.
    if (argc > 1 && argv[1][0] != '-' &&
        std::none_of(commands.begin(), commands.end(), [&](CLI::App* c) { return c->check_name(argv[1]); })) {
        // "respack biuld" ends here, while "respack --help" starts with a dash and goes on to the
        // parser.
        std::fprintf(stderr, "respack: unknown command \"%s\" (build, install, publish or keygen)\nrun 'respack --help' for the options\n",
                     vela::cli::Printable(argv[1]).c_str());
        return vela::cli::kExitUsage;
    }
    // A value means the run is over, and it is the exit code to return. Without one, the options
    // are filled and the command can run.
    if (auto exit = vela::cli::Parse(app, argc, argv)) return *exit;
    // count() tells a given "--time 0" from no option at all, which the value of `time` alone
    // could not.
    if (timeOption->count()) r.time = static_cast<int32_t>(time);
    if (channelOption->count()) r.channel = channel;
    if (asVersionOption->count()) r.asVersion = asVersion;
    if (patchFromLastOption->count()) r.patchFromLast = patchFromLast;
    if (builtInOption->count()) r.builtIn = builtIn;
    // The commands report failure by throwing, so this one handler gives them the same message
    // form and exit code.
    try {
        if (build->parsed()) return Build(r);
        if (install->parsed()) return Install(r);
        if (publish->parsed()) return Publish(r);
        // Needs no test, since one of the four commands was parsed and the other three are ruled
        // out. A fifth command needs its own test above this line, or it would run Keygen.
        return Keygen(r);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "respack: %s\n", e.what());
        return vela::cli::kExitFailed;
    }
}
