/*
 * Parses JSON text in two passes: a flat scan that measures bracket nesting, then the library
 * parser. Scanning first means a document that is too deep is refused before any tree is built
 * from it.
 */
#include "engine/assets/AssetJson.h"

#include "engine/core/Errors.h"

#include <nlohmann/json.hpp>

namespace engine::detail {

namespace {

// Deepest bracket nesting outside strings; stops counting past `limit`.
int NestingDepth(std::string_view text, int limit) {
    // For [{"a": "]"}] the deepest level is 2, as the bracket inside the string is skipped.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            // A backslash shields exactly one character, so \" does not end the string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // Stopping here returns limit + 1, enough for the caller's comparison.
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}') --depth;
    }
    return deepest;
}

} // namespace

nlohmann::ordered_json ParseAssetJson(std::string_view text, const std::string& what) {
    if (NestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth)
        throw InvalidDataException(what + ": JSON nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    try {
        return nlohmann::ordered_json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw InvalidDataException(what + ": not valid JSON (" + e.what() + ")");
    }
}

} // namespace engine::detail
