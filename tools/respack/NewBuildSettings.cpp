#include "tools/respack/NewBuildSettings.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/Base64.h"
#include "framework/core/BuildSettings.h"
#include "tools/respack/PackError.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdint>
#include <sys/random.h>
#include <sys/stat.h>
#include <vector>

namespace respack {

namespace {

// Key material from the kernel; never a weaker fallback.
std::vector<uint8_t> RandomBytes(size_t count) {
    std::vector<uint8_t> bytes(count);
    size_t got = 0;
    while (got < count) {
        ssize_t n = ::getrandom(bytes.data() + got, count - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw PackError("the system gives no random bytes for a new cipher key");
        got += static_cast<size_t>(n);
    }
    return bytes;
}

} // namespace

void WriteNewBuildSettings(const std::string& path, const std::string& publicKeyHex, bool overwrite) {
    if (!overwrite && engine::File::Exists(path)) throw PackError("the build settings " + path + " are already there (use --force to replace them)");
    nlohmann::ordered_json settings;
    settings[vela::BuildSettings::kAesKeyField] = vela::Base64Encode(RandomBytes(32));
    settings[vela::BuildSettings::kAesIVField] = vela::Base64Encode(RandomBytes(16));
    settings[vela::BuildSettings::kAttributionApiKeyField] = "";
    settings[vela::BuildSettings::kHotCodeSigningPublicKeyField] = publicKeyHex;
    try {
        const std::string dir = engine::Path::GetDirectoryName(path);
        if (!dir.empty()) engine::Directory::CreateDirectory(dir);
        mode_t previous = ::umask(077);
        try {
            engine::File::WriteAllText(path, settings.dump(2) + "\n");
        } catch (...) {
            ::umask(previous);
            throw;
        }
        ::umask(previous);
        if (::chmod(path.c_str(), 0600) != 0) throw engine::IOError("cannot restrict " + path, errno);
    } catch (const engine::IOError& e) {
        throw PackError(std::string("cannot write the build settings: ") + e.what());
    }
}

} // namespace respack
