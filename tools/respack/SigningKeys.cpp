/*
 * Creates, loads and compares the key pair used for signing. GenerateSigningKeys writes both keys
 * as one line of hexadecimal text each, and LoadSigningKey reads the private one back into bytes.
 * SigningKeyMatches tells whether a loaded key belongs to a given public key text.
 */
#include "tools/respack/SigningKeys.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "tools/respack/PackError.h"

#include <sys/stat.h>

namespace respack {

namespace {

// Removes the line end that GenerateSigningKeys writes, as well as outer spaces. Characters inside
// the text stay and are left to FromHex.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    return text.substr(start);
}

} // namespace

GeneratedKeys GenerateSigningKeys(const std::string& dir, bool overwrite) {
    GeneratedKeys out;
    out.privateKeyPath = dir + "/" + kPrivateKeyFileName;
    out.publicKeyPath = dir + "/" + kPublicKeyFileName;
    // One existing file of the two is enough to refuse, so that a new half never ends up beside an
    // old one.
    if (!overwrite && (engine::File::Exists(out.privateKeyPath) || engine::File::Exists(out.publicKeyPath)))
        throw PackError("a key pair is already in " + dir + " (use --force to replace it)");
    vela::Ed25519KeyPair pair = vela::CodeSignature::GenerateKeyPair();
    out.publicKeyHex = vela::CodeSignature::ToHex(pair.publicKey);
    try {
        engine::Directory::CreateDirectory(dir);
        // The private key is created readable by its owner only (no moment of a wider mode).
        mode_t previous = ::umask(077);
        // The umask belongs to the whole process, so it has to be put back on both ways out, after
        // success and before the exception goes on.
        try {
            engine::File::WriteAllText(out.privateKeyPath, vela::CodeSignature::ToHex(pair.privateKey) + "\n");
        } catch (...) {
            ::umask(previous);
            throw;
        }
        ::umask(previous);
        // The umask shapes only files being created; this sets the mode of a key file that already
        // existed too. A failure is thrown as IOError so that the catch below turns it into a
        // PackError.
        if (::chmod(out.privateKeyPath.c_str(), 0600) != 0)
            throw engine::IOError("cannot restrict " + out.privateKeyPath, errno);
        engine::File::WriteAllText(out.publicKeyPath, out.publicKeyHex + "\n");
    } catch (const engine::IOError& e) {
        throw PackError(std::string("cannot write the key pair: ") + e.what());
    }
    return out;
}

vela::Bytes LoadSigningKey(const std::string& path) {
    std::string text;
    try {
        text = Trimmed(engine::File::ReadAllText(path));
    } catch (const engine::IOError& e) {
        throw PackError("cannot read the signing key " + path + ": " + e.what());
    }
    vela::Bytes key;
    try {
        key = vela::CodeSignature::FromHex(text);
    } catch (const engine::FormatException&) {
        throw PackError("the signing key " + path + " is not hexadecimal text");
    }
    // Counted after decoding: two digits make one byte, so 64 digits give the 32 bytes required.
    if (key.size() != 32) throw PackError("the signing key " + path + " must hold 32 bytes (64 hexadecimal digits)");
    return key;
}

bool SigningKeyMatches(const vela::Bytes& privateKey, const std::string& publicKeyHex) {
    vela::Bytes publicKey;
    try {
        publicKey = vela::CodeSignature::FromHex(publicKeyHex);
    } catch (const engine::FormatException&) {
        return false;
    }
    // The content of the probe does not matter. Signing it with one key and verifying with the
    // other shows whether the two form a pair, without deriving the public key.
    const vela::Bytes probe{'r', 'e', 's', 'p', 'a', 'c', 'k'};
    return vela::CodeSignature::Verify(publicKey, probe, vela::CodeSignature::Sign(privateKey, probe));
}

} // namespace respack
