#pragma once
// How a hot module that arrives with the resources carries its signature, so
// that the resource tool (which signs) and the shell (which checks before
// loading) agree on one rule.
//
// A hot module is a raw file whose load path lies under "HotDlls/"
// ("HotDlls/Game.dll.bytes"). Its signature is one more raw file beside it,
// named after the module with ".sig" appended ("HotDlls/Game.dll.bytes.sig"),
// stored like every raw file (encrypted) and holding the 64-byte Ed25519
// signature. The signed message binds the module's load path (lower-cased, as
// raw-file keys are) to its plain bytes, so a signed module cannot be served
// under the name of another module:
//
//   "vela-hot-module-v1\n" + lower-cased load path + "\n" + plain module bytes
//
//   auto sig = HotModuleSignature::Sign(privateKey, "HotDlls/Game.dll.bytes", bytes);
//   bool ok = HotModuleSignature::Verify(publicKey, "HotDlls/Game.dll.bytes", bytes, sig);
#include "framework/assets/CodeSignature.h"

#include <string>

namespace vela {

class HotModuleSignature {
public:
    static constexpr const char* kHotModuleDirName = "HotDlls";
    static constexpr const char* kSignatureExtension = ".sig";

    // The load path of the signature of the module at `moduleLoadPath`.
    static std::string SignaturePath(const std::string& moduleLoadPath);
    // Whether a raw-file load path names a hot module: it lies under "HotDlls/"
    // (in any case, as raw-file keys ignore it) and is not itself a signature.
    static bool IsHotModulePath(const std::string& loadPath);

    static Bytes SignedMessage(const std::string& moduleLoadPath, const Bytes& moduleBytes);
    // Throws engine::CryptographicException for a malformed private key.
    static Bytes Sign(const Bytes& privateKey, const std::string& moduleLoadPath, const Bytes& moduleBytes);
    // False for a wrong, missing or malformed signature or key; never throws.
    static bool Verify(const Bytes& publicKey, const std::string& moduleLoadPath, const Bytes& moduleBytes,
                       const Bytes& signature);
};

} // namespace vela
