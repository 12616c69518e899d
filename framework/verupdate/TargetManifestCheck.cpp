/*
 * Refuses a target manifest by returning the text of the first problem found, or nullopt when
 * there is none. One check holds the manifest's summary against the running app, the other walks
 * its entries; neither keeps state or needs the other to run first. The text ends up in the log
 * and in the update's failure reason, so values taken from the manifest are quoted for the log.
 */
#include "framework/verupdate/TargetManifestCheck.h"

#include "engine/core/LogText.h"
#include "framework/core/AsciiCase.h"
#include "framework/verupdate/VersionText.h"

#include <unordered_map>

namespace vela {

namespace {

std::string Quoted(const std::string& text) { return "\"" + engine::QuoteForLog(text) + "\""; }

std::string Differs(const char* field, const std::string& target, const std::string& app) {
    return std::string("its ") + field + " is " + Quoted(target) + ", the app's is " + Quoted(app);
}

} // namespace

std::optional<std::string> TargetManifestCheck::BindingProblem(const VersionedResSummary& summary, const RunningApp& app) {
    if (!AsciiEqualsIgnoreCase(summary.channel(), app.channel)) return Differs("channel", summary.channel(), app.channel);
    // Unlike the channel, the platform must match exactly, case included.
    if (app.platform && summary.platform() != *app.platform) return Differs("platform", summary.platform(), *app.platform);
    if (!VersionText::IsValid(summary.appVersion()))
        return "its app version " + Quoted(summary.appVersion()) + " is not a version text (the app's is " + Quoted(app.appVersion) + ")";
    // Compare needs two valid version texts: the target's was checked above, and when the app's
    // own is not one, the order is not tested.
    if (VersionText::IsValid(app.appVersion) && VersionText::Compare(summary.appVersion(), app.appVersion) > 0)
        return "its app version is " + Quoted(summary.appVersion()) + ", newer than the app's " + Quoted(app.appVersion);
    return std::nullopt;
}

std::optional<std::string> TargetManifestCheck::StructureProblem(const VersionedResManifestTxt::ResList& entries) {
    std::unordered_map<std::string, std::string> byLowerPath; // lower-case path -> the path as written
    for (const auto& entry : entries) {
        if (!entry) continue;
        const std::string& path = entry->filePath();
        if (path.empty()) return std::string("an entry has an empty path");
        if (entry->size() < 0) return "the entry " + Quoted(path) + " has a negative size";
        // On a key already there, emplace changes nothing and `at` points to the earlier entry.
        // After "UI/A.png", the path "ui/a.png" finds "UI/A.png" under the same key; the spellings
        // differ, so the clash is reported as one of case, not as a path named twice.
        auto [at, added] = byLowerPath.emplace(AsciiToLower(path), path);
        if (added) continue;
        if (at->second == path) return "the path " + Quoted(path) + " is named twice";
        return "the paths " + Quoted(at->second) + " and " + Quoted(path) + " differ only in case";
    }
    return std::nullopt;
}

} // namespace vela
