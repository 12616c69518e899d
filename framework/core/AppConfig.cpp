/*
 * Turns the built-in configuration resource into a typed AppConfig record and back into JSON.
 * Instance registers FromData as the maker for this resource, then loads it through the engine and
 * keeps the record for later calls. FromData takes each value through a helper that checks its
 * presence and type, so a bad field throws an error naming it and no partly filled record gets
 * out. ToJson writes the same keys, so a field added to one must be added to the other.
 */
#include "framework/core/AppConfig.h"

#include "engine/assets/Resources.h"
#include "engine/core/Errors.h"
#include "framework/core/AsciiCase.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>

namespace vela {

namespace {

// Returns a reference into `data`, which must outlive it. A key holding null counts as present and
// is then refused by the caller's type check.
const nlohmann::ordered_json& Field(const nlohmann::ordered_json& data, const char* name) {
    auto it = data.find(name);
    if (it == data.end()) throw engine::InvalidDataException(std::string("AppConfig: \"") + name + "\" is missing");
    return *it;
}

std::string Text(const nlohmann::ordered_json& data, const char* name) {
    const auto& v = Field(data, name);
    if (!v.is_string()) throw engine::InvalidDataException(std::string("AppConfig: \"") + name + "\" is not text");
    return v.get<std::string>();
}

bool Bool(const nlohmann::ordered_json& data, const char* name) {
    const auto& v = Field(data, name);
    if (!v.is_boolean()) throw engine::InvalidDataException(std::string("AppConfig: \"") + name + "\" is not a boolean");
    return v.get<bool>();
}

// Only JSON integers pass: 3.0 is stored as floating point and is refused, not rounded.
int32_t Int32(const nlohmann::ordered_json& data, const char* name) {
    const auto& v = Field(data, name);
    if (!v.is_number_integer()) {
        throw engine::InvalidDataException(std::string("AppConfig: \"") + name + "\" is not an integer");
    }
    // The parser keeps non-negative integers as unsigned, and these must be compared as such:
    // 18446744073709551615 read as int64_t would become -1 and pass the range test.
    const bool fits = v.is_number_unsigned()
                          ? v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
                          : v.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                                v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
    if (!fits) throw engine::InvalidDataException(std::string("AppConfig: \"") + name + "\" is out of the 32-bit range");
    return static_cast<int32_t>(v.get<int64_t>());
}

// The optional list of the game's modules: plain, distinct ".dll.bytes" names.
std::optional<std::vector<std::string>> ModuleList(const nlohmann::ordered_json& data, const char* name, size_t maxCount) {
    auto it = data.find(name);
    // Only an absent key means "no list"; null or an empty list is refused below.
    if (it == data.end()) return std::nullopt;
    const std::string field = std::string("AppConfig: \"") + name + "\"";
    if (!it->is_array() || it->empty() || it->size() > maxCount)
        throw engine::InvalidDataException(field + " must be a list of 1 to " + std::to_string(maxCount) + " module file names");
    constexpr std::string_view kSuffix = ".dll.bytes";
    std::vector<std::string> files;
    for (const auto& entry : *it) {
        if (!entry.is_string()) throw engine::InvalidDataException(field + " holds an entry that is not text");
        const std::string file = entry.get<std::string>();
        // At least one character must precede the suffix, whose case must match. "Game.dll.bytes"
        // passes; ".dll.bytes", "Game.DLL.bytes" and "a/Game.dll.bytes" do not. With no separators
        // allowed, an entry cannot name another directory.
        const bool plain = file.size() > kSuffix.size() && file.size() <= 128 &&
                           file.compare(file.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0 && file.front() != '.' &&
                           std::all_of(file.begin(), file.end(), [](char c) {
                               // The cast is needed because isalnum is undefined for negative
                               // values, which bytes of non-ASCII text have where char is signed.
                               return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-';
                           });
        // Quoted as JSON, so that whatever the entry holds stays one plain line.
        if (!plain)
            throw engine::InvalidDataException(field + " entry " + entry.dump(-1, ' ', true).substr(0, 100) +
                                               " is not a plain module file name (letters, digits, . _ -, ending in .dll.bytes)");
        // Raw-file paths ignore case: two names that differ only in case are one file.
        for (const std::string& earlier : files)
            if (AsciiToLower(earlier) == AsciiToLower(file))
                throw engine::InvalidDataException(field + " names \"" + file + "\" twice");
        // The spelling and order of the configuration are kept; lower case serves only the
        // comparison.
        files.push_back(file);
    }
    return files;
}

} // namespace

AppConfig::AppConfig(std::string name, nlohmann::ordered_json data)
    : engine::DataAsset(std::move(name), kAppConfigFile, std::move(data)) {}

// The record gets its own copy of the JSON, while the fields are read from the caller's. The first
// failing field throws, and the record is dropped with the exception.
std::shared_ptr<AppConfig> AppConfig::FromData(std::string name, const nlohmann::ordered_json& data) {
    auto record = std::make_shared<AppConfig>(std::move(name), data);
    record->channel = Text(data, "channel");
    record->channelName = Text(data, "channelName");
    record->packageName = Text(data, "packageName");
    record->appDownloadURL = Text(data, "appDownloadURL");
    record->appVersion = Text(data, "appVersion");
    record->appVerCode = Int32(data, "appVerCode");
    record->useHotCodeRuntime = Bool(data, "useHotCodeRuntime");
    record->allowAppUpdate = Bool(data, "allowAppUpdate");
    record->resUseMode = static_cast<ResUseMode>(Int32(data, "resUseMode"));
    record->builtInResType = static_cast<BuiltInResType>(Int32(data, "builtInResType"));
    record->fetchUpdateURL = Text(data, "fetchUpdateURL");
    record->resUpdateURL = Text(data, "resUpdateURL");
    record->hotfixAssemblyFiles = ModuleList(data, "hotfixAssemblyFiles", kMaxHotfixAssemblyFiles);
    return record;
}

// Built from the current fields, not from the JSON the record was made with, so changes to the
// fields show. The ordered type keeps the keys in the sequence written here.
nlohmann::ordered_json AppConfig::ToJson() const {
    nlohmann::ordered_json j;
    j["channel"] = channel;
    j["channelName"] = channelName;
    j["packageName"] = packageName;
    j["appDownloadURL"] = appDownloadURL;
    j["appVersion"] = appVersion;
    j["appVerCode"] = appVerCode;
    j["useHotCodeRuntime"] = useHotCodeRuntime;
    j["allowAppUpdate"] = allowAppUpdate;
    j["resUseMode"] = static_cast<int32_t>(resUseMode);
    j["builtInResType"] = static_cast<int32_t>(builtInResType);
    j["fetchUpdateURL"] = fetchUpdateURL;
    j["resUpdateURL"] = resUpdateURL;
    // Left out when unset, because ModuleList takes absence, but not null, as having no list.
    if (hotfixAssemblyFiles) j["hotfixAssemblyFiles"] = *hotfixAssemblyFiles;
    return j;
}

std::shared_ptr<AppConfig> AppConfig::Instance() {
    static std::once_flag registered;
    // Must run before the load below, so that the engine knows how to make the record; call_once
    // keeps it to a single registration however often Instance is called.
    std::call_once(registered, [] {
        engine::DataAsset::RegisterType(kAppConfigFile, [](std::string name, const nlohmann::ordered_json& data) {
            return std::static_pointer_cast<engine::DataAsset>(FromData(std::move(name), data));
        });
    });
    // Allocated and never deleted, so the pointer is not destroyed at exit while other static
    // objects may still use it.
    static auto* held = new std::shared_ptr<AppConfig>();
    // Covers both the first call and a record the engine no longer counts as alive; either way the
    // resource is loaded again. A failed load throws before the held pointer is replaced, so the
    // next call tries afresh.
    if (!engine::IsAlive(*held)) {
        auto record = engine::Resources::Load<AppConfig>(kAppConfigFile);
        if (!record) {
            throw engine::FileNotFoundException(
                std::string("the built-in resource \"") + kAppConfigFile + "\" is missing or unreadable", 0);
        }
        *held = std::move(record);
    }
    return *held;
}

} // namespace vela
