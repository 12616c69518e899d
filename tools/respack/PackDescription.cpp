#include "tools/respack/PackDescription.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/Config.h"
#include "framework/verupdate/VersionText.h"
#include "cli/JsonFault.h"
#include "tools/respack/PackError.h"
#include "tools/respack/PackPaths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace respack {

namespace {

// Only ASCII letters, digits, '.', '_' and '-' pass, and a leading '.' is refused, which also
// rules out "." and "..". So "dev-1.2" passes, while "", ".dev" and "a/b" do not.
bool IsPlainName(const std::string& name) {
    if (name.empty() || name.front() == '.') return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
                  c == '-';
        if (!ok) return false;
    }
    return true;
}

// An empty text passes here, since CheckTableField only looks at the characters present; a field
// that must not be empty needs its own check in Parse, as channel and resVersion have.
std::string RequiredText(const nlohmann::json& root, const char* key, const std::string& source) {
    auto it = root.find(key);
    if (it == root.end()) throw PackError(source + ": \"" + key + "\" is missing");
    if (!it->is_string()) throw PackError(source + ": \"" + key + "\" must be text");
    std::string value = it->get<std::string>();
    CheckTableField(value, source + ": \"" + key + "\"");
    return value;
}

// A missing key gives an empty list, but a present key must be an array of nothing but texts. The
// entries are returned as written, without a path check.
std::vector<std::string> TextList(const nlohmann::json& bundle, const char* key, const std::string& where) {
    std::vector<std::string> out;
    auto it = bundle.find(key);
    if (it == bundle.end()) return out;
    if (!it->is_array()) throw PackError(where + ": \"" + key + "\" must be a list of texts");
    for (auto& v : *it) {
        if (!v.is_string()) throw PackError(where + ": \"" + key + "\" must be a list of texts");
        out.push_back(v.get<std::string>());
    }
    return out;
}

void WarnOfUnknownKeys(const nlohmann::json& object, std::initializer_list<const char*> known, const std::string& where,
                       std::vector<std::string>& warnings) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const bool isKnown = std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
        if (!isKnown) warnings.push_back(where + ": unknown key \"" + it.key() + "\" is ignored");
    }
}

} // namespace

PackDescription PackDescription::Parse(const std::string& json, const std::string& source) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(json);
    } catch (const nlohmann::json::parse_error& e) {
        throw PackError(source + ": not valid JSON: " + vela::cli::JsonFault(e.what()));
    }
    if (!root.is_object()) throw PackError(source + ": not a JSON object");

    PackDescription d;
    WarnOfUnknownKeys(root, {"channel", "appVersion", "resVersion", "branch", "vcsHash", "platform", "buildTime", "bundles"}, source,
                      d.warnings);
    // The fields are read in a fixed order, so when several are missing the first one here is the
    // one reported.
    d.channel = RequiredText(root, "channel", source);
    d.appVersion = RequiredText(root, "appVersion", source);
    d.resVersion = RequiredText(root, "resVersion", source);
    d.branch = RequiredText(root, "branch", source);
    d.vcsHash = RequiredText(root, "vcsHash", source);
    d.platform = RequiredText(root, "platform", source);
    if (!IsPlainName(d.channel))
        throw PackError(source + ": \"channel\" must be a plain name (letters, digits, '.', '_', '-'): \"" + d.channel + "\"");
    if (!vela::VersionText::IsValid(d.resVersion))
        throw PackError(source + ": \"resVersion\" is not a version text (two to four numbers joined by '.'): \"" +
                        d.resVersion + "\"");
    if (auto it = root.find("buildTime"); it != root.end()) {
        // 1.5 and "5" are not integers and are refused before get is called. The largest value
        // taken is 2147483647. An unsigned number too large for int64_t turns negative in the
        // conversion, so the test for less than zero refuses it too.
        if (!it->is_number_integer() || it->get<int64_t>() < 0 ||
            it->get<int64_t>() > std::numeric_limits<int32_t>::max())
            throw PackError(source + ": \"buildTime\" must be seconds since 1970 that fit in 32 bits");
        d.buildTime = static_cast<int32_t>(it->get<int64_t>());
    }
    if (auto it = root.find("bundles"); it != root.end()) {
        if (!it->is_array()) throw PackError(source + ": \"bundles\" must be a list");
        for (auto& b : *it) {
            // The tests must stay in this order: on a non-const object, b["name"] would insert a
            // null member when the key is absent, so contains comes first.
            if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
                throw PackError(source + ": every bundle needs a \"name\" text");
            BundleSource bundle;
            bundle.name = b["name"].get<std::string>();
            std::string where = source + ": bundle \"" + bundle.name + "\"";
            WarnOfUnknownKeys(b, {"name", "dir", "dependencies"}, where, d.warnings);
            // Checked before the name is used to form the default folder below, so a fault in the
            // name is reported as one of the name and not of "dir".
            CheckTablePath(bundle.name, where + " name");
            if (b.contains("dir")) {
                if (!b["dir"].is_string()) throw PackError(where + ": \"dir\" must be text");
                bundle.dir = b["dir"].get<std::string>();
            } else {
                bundle.dir = std::string(vela::Config::kAssetsDirName) + "/" + bundle.name;
            }
            CheckTablePath(bundle.dir, where + " dir");
            bundle.dependencies = TextList(b, "dependencies", where);
            // Bundles keep the order of the description. Repeated names and dependencies on
            // unlisted bundles are not looked for at this point.
            d.bundles.push_back(std::move(bundle));
        }
    }
    return d;
}

// Only a read failure is translated here; a PackError from Parse passes through unchanged, already
// naming the path.
PackDescription PackDescription::LoadFromFile(const std::string& path) {
    std::string text;
    try {
        text = engine::File::ReadAllText(path);
    } catch (const engine::IOError& e) {
        throw PackError("cannot read the description " + path + ": " + e.what());
    }
    return Parse(text, path);
}

} // namespace respack
