/*
 * Builds the bytes that a hot module's signature covers and passes them to CodeSignature. The
 * message is a fixed prefix, the lower-cased load path, a newline and the module bytes, so a
 * signature made for one path does not fit the same bytes under another. Sign and Verify both use
 * SignedMessage and so agree on the layout.
 */
#include "framework/assets/HotModuleSignature.h"

#include <algorithm>
#include <string_view>

namespace vela {

namespace {

// Part of the signed bytes: changing it invalidates every signature made before.
constexpr std::string_view kMessagePrefix = "vela-hot-module-v1\n";

// Changes only A to Z, so the signed path does not depend on the locale.
std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

bool EndsWith(const std::string& text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::string HotModuleSignature::SignaturePath(const std::string& moduleLoadPath) {
    return moduleLoadPath + kSignatureExtension;
}

bool HotModuleSignature::IsHotModulePath(const std::string& loadPath) {
    std::string lower = AsciiLower(loadPath);
    std::string dir = AsciiLower(kHotModuleDirName) + "/";
    // The path must be longer than the directory prefix, so the bare directory does not count as a
    // module.
    return lower.size() > dir.size() && lower.compare(0, dir.size(), dir) == 0 && !EndsWith(lower, kSignatureExtension);
}

Bytes HotModuleSignature::SignedMessage(const std::string& moduleLoadPath, const Bytes& moduleBytes) {
    std::string head = std::string(kMessagePrefix) + AsciiLower(moduleLoadPath) + "\n";
    Bytes message;
    message.reserve(head.size() + moduleBytes.size());
    message.insert(message.end(), head.begin(), head.end());
    message.insert(message.end(), moduleBytes.begin(), moduleBytes.end());
    return message;
}

Bytes HotModuleSignature::Sign(const Bytes& privateKey, const std::string& moduleLoadPath, const Bytes& moduleBytes) {
    return CodeSignature::Sign(privateKey, SignedMessage(moduleLoadPath, moduleBytes));
}

bool HotModuleSignature::Verify(const Bytes& publicKey, const std::string& moduleLoadPath, const Bytes& moduleBytes,
                                const Bytes& signature) {
    return CodeSignature::Verify(publicKey, SignedMessage(moduleLoadPath, moduleBytes), signature);
}

} // namespace vela
