// respack: builds resource versions and gets them to packages and servers.
//
//   respack build   --desc FILE --tree DIR --out DIR [--settings FILE] [--signing-key FILE] [--time SECONDS] [--clean]
//   respack install --version DIR --package DIR
//   respack publish --version DIR --server-root DIR [--channel NAME] [--as-version VERSION --signing-key FILE]
//   respack keygen  --out DIR [--force]
//
// Every mistake in the input ends the run with one line "respack: ..." and exit code 1.
#include "engine/core/Errors.h"
#include "framework/core/BuildSettings.h"
#include "tools/respack/PackDescription.h"
#include "tools/respack/PackError.h"
#include "tools/respack/PackageInstaller.h"
#include "tools/respack/SigningKeys.h"
#include "tools/respack/VersionBuilder.h"
#include "tools/respack/VersionPublisher.h"

#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace {

const char* kUsage =
    "usage:\n"
    "  respack build   --desc FILE --tree DIR --out DIR [--settings FILE] [--signing-key FILE]\n"
    "                  [--time SECONDS] [--clean]\n"
    "      builds a resource version from an authoring tree into a version folder\n"
    "  respack install --version DIR --package DIR\n"
    "      lays a version folder into an app package as its built-in resources (MyRes/)\n"
    "  respack publish --version DIR --server-root DIR [--channel NAME] [--as-version VERSION --signing-key FILE]\n"
    "      copies a version to <root>/<channel>/, writes <root>/_offers/<channel>.json and\n"
    "      prints the md5_ver and md5_pro values that the version-check service offers;\n"
    "      --as-version publishes the folder's content under a new, higher version (a rollback),\n"
    "      with its manifest signed again by --signing-key\n"
    "  respack keygen  --out DIR [--force]\n"
    "      makes the key pair that signs hot modules\n";

class Args {
public:
    Args(int argc, char** argv, const std::set<std::string>& valued, const std::set<std::string>& flags) {
        for (int i = 2; i < argc; ++i) {
            std::string a = argv[i];
            if (valued.count(a)) {
                if (i + 1 >= argc) throw respack::PackError(a + " needs a value");
                m_values[a] = argv[++i];
            } else if (flags.count(a)) {
                m_flags.insert(a);
            } else {
                throw respack::PackError("unknown argument " + a);
            }
        }
    }
    std::string Required(const std::string& name) const {
        auto it = m_values.find(name);
        if (it == m_values.end()) throw respack::PackError(name + " is required");
        return it->second;
    }
    std::optional<std::string> Optional(const std::string& name) const {
        auto it = m_values.find(name);
        return it == m_values.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    bool Flag(const std::string& name) const { return m_flags.count(name) != 0; }

private:
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_flags;
};

int32_t ParseTime(const std::string& text) {
    try {
        size_t used = 0;
        long long v = std::stoll(text, &used);
        if (used == text.size() && v >= 0 && v <= INT32_MAX) return static_cast<int32_t>(v);
    } catch (const std::exception&) {
    }
    throw respack::PackError("--time must be seconds since 1970 that fit in 32 bits: " + text);
}

// The --signing-key given, checked against the public key the player trusts; none without the option.
std::optional<vela::Bytes> TrustedSigningKey(const Args& args, const std::string& settingsPath, const std::string& trustedKey) {
    auto key = args.Optional("--signing-key");
    if (!key) return std::nullopt;
    vela::Bytes signingKey = respack::LoadSigningKey(*key);
    // Modules and manifests signed with a key the shell does not trust would never be taken.
    if (!trustedKey.empty() && !respack::SigningKeyMatches(signingKey, trustedKey))
        throw respack::PackError("the signing key " + *key + " does not belong to the public key of the build settings " +
                                 settingsPath + " (\"hotCodeSigningPublicKey\"): the shell would refuse its modules");
    return signingKey;
}

int Build(const Args& args) {
    respack::PackDescription description = respack::PackDescription::LoadFromFile(args.Required("--desc"));
    respack::BuildOptions options;
    options.treeDir = args.Required("--tree");
    options.outDir = args.Required("--out");
    options.clean = args.Flag("--clean");
    options.now = args.Optional("--time") ? ParseTime(*args.Optional("--time")) : static_cast<int32_t>(std::time(nullptr));
    std::string settingsPath = args.Optional("--settings").value_or(vela::BuildSettings::DefaultPath());
    std::string trustedKey;
    try {
        vela::BuildSettings settings = vela::BuildSettings::LoadFromFile(settingsPath);
        options.aesKey = settings.aesKey();
        options.aesIV = settings.aesIV();
        trustedKey = settings.hotCodeSigningPublicKey();
    } catch (const engine::Exception& e) {
        throw respack::PackError(std::string("cannot use the build settings: ") + e.what());
    }
    options.signingKey = TrustedSigningKey(args, settingsPath, trustedKey);

    respack::BuiltVersion built = respack::BuildVersion(description, options);
    for (const auto& w : built.warnings) std::fprintf(stderr, "respack: warning: %s\n", w.c_str());
    std::printf("built resource version %s (channel %s): %zu files, %lld bytes\n", description.resVersion.c_str(),
                description.channel.c_str(), built.files.size(), static_cast<long long>(built.totalBytes));
    std::printf("manifest: %s\n", built.manifestPath.c_str());
    return 0;
}

int Install(const Args& args) {
    respack::InstalledVersion installed = respack::InstallIntoPackage(args.Required("--version"), args.Required("--package"));
    std::printf("installed %d files into %s\n", installed.files, installed.resDir.c_str());
    if (installed.appConfigUpdated) std::printf("the package's AppConfig record now reads builtInResType 1 (Versioned)\n");
    else std::printf("the package has no AppConfig record yet: give it builtInResType 1 (Versioned)\n");
    return 0;
}

int Publish(const Args& args) {
    std::optional<vela::Bytes> signingKey;
    if (args.Optional("--signing-key")) {
        const std::string settingsPath = vela::BuildSettings::DefaultPath();
        std::string trustedKey;
        try {
            trustedKey = vela::BuildSettings::LoadFromFile(settingsPath).hotCodeSigningPublicKey();
        } catch (const engine::Exception& e) {
            throw respack::PackError(std::string("cannot use the build settings: ") + e.what());
        }
        signingKey = TrustedSigningKey(args, settingsPath, trustedKey);
    }
    respack::PublishedVersion published =
        respack::PublishVersion(args.Required("--version"), args.Required("--server-root"), args.Optional("--channel"),
                                args.Optional("--as-version"), signingKey);
    std::printf("published resource version %s to channel %s: %d files copied, %d already there\n",
                published.hotVersion.c_str(), published.channel.c_str(), published.copied, published.kept);
    std::printf("offer: %s\n", published.offerPath.c_str());
    std::printf("answer: %s\n", published.answerPath.c_str());
    std::printf("hot_version: %s\n", published.hotVersion.c_str());
    std::printf("md5_ver: %s\n", published.md5Ver.c_str());
    std::printf("md5_pro: %lld\n", static_cast<long long>(published.md5Pro));
    return 0;
}

int Keygen(const Args& args) {
    respack::GeneratedKeys keys = respack::GenerateSigningKeys(args.Required("--out"), args.Flag("--force"));
    std::printf("private key: %s (keep it out of packages and servers)\n", keys.privateKeyPath.c_str());
    std::printf("public key:  %s\n", keys.publicKeyPath.c_str());
    std::printf("put into the build settings: \"hotCodeSigningPublicKey\": \"%s\"\n", keys.publicKeyHex.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string command = argv[1];
    try {
        if (command == "build")
            return Build(Args(argc, argv, {"--desc", "--tree", "--out", "--settings", "--signing-key", "--time"}, {"--clean"}));
        if (command == "install") return Install(Args(argc, argv, {"--version", "--package"}, {}));
        if (command == "publish")
            return Publish(Args(argc, argv, {"--version", "--server-root", "--channel", "--as-version", "--signing-key"}, {}));
        if (command == "keygen") return Keygen(Args(argc, argv, {"--out"}, {"--force"}));
        std::fprintf(stderr, "respack: unknown command %s\n%s", command.c_str(), kUsage);
        return 2;
    } catch (const respack::PackError& e) {
        std::fprintf(stderr, "respack: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "respack: %s\n", e.what());
        return 1;
    }
}
