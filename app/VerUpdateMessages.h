#pragma once
// The messages of the version-check service: the request the app posts to
// "/ver/update" and the answer it reads back. Field names are the JSON keys.
//
// Reading follows one set of rules for every record: null reads as none, an
// absent key leaves the field at its default, unknown keys are ignored, and a
// value of the wrong kind makes the whole answer unreadable (FormatException
// saying which key), so that the caller can report it instead of guessing.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vela {

// The service's result codes; read, never acted on.
enum class UpdateFetchRetCode : int32_t {
    SUCCESS = 1000,
    PARAM_ERROR = 1001,
};

struct VerUpdate_C2S {
    std::optional<std::string> version;
    std::optional<std::string> gamechannel_id;
    std::optional<std::string> device_id;
    std::optional<std::string> lang;

    // The route the request goes to; never written into the JSON.
    static const char* routeKey() { return "/ver/update"; }

    // One compact JSON object with the four keys in declaration order; a
    // missing value is written as null.
    std::string ToJson() const;
};

// The app-update offer.
struct VerUpdate_Force {
    std::optional<std::string> update_version;
    int32_t update_type = 0; // 0 none, 1 optional, 2 forced
    // Reward key to amount as the service wrote them (decimal texts), in its order.
    std::optional<std::vector<std::pair<std::string, std::string>>> reward;
    std::optional<std::string> notice_info;
};

// The resource-update offer.
struct VerUpdate_Hot {
    std::optional<std::string> hot_version;
    std::optional<std::string> md5_ver; // file name of the target manifest
    std::optional<std::string> md5_pro; // its CRC-32 as decimal text
};

struct VerUpdate_Data {
    std::optional<VerUpdate_Force> force;
    std::optional<VerUpdate_Hot> hot;
};

// Reads the `data` value: an object whose "force" and "hot" are each a record,
// or false or null (or absent) for an offer that is not made.
class VerUpdate_DataReader {
public:
    // The reward entries come in the objects' (sorted) order.
    static VerUpdate_Data Read(const nlohmann::json& data);
    // The same with the reward keys in the order the answer gave them.
    static VerUpdate_Data Read(const nlohmann::json& data, const std::vector<std::string>& rewardKeyOrder);
    // The data record is never written; raises engine::NotSupportedException.
    [[noreturn]] static void Write(const VerUpdate_Data& data, nlohmann::json& out);
};

struct VerUpdate_S2C {
    int32_t code = 0;
    std::optional<VerUpdate_Data> data; // none: nothing is offered

    // Raises engine::FormatException when `text` is not a readable answer.
    static VerUpdate_S2C FromJson(const std::string& text);
};

// The decimal integer texts of the messages ("100", "-5", "+7"); none for
// anything else (spaces, fractions, values out of range).
std::optional<int32_t> ParseVerUpdateInt32(const std::string& text);
std::optional<int64_t> ParseVerUpdateInt64(const std::string& text);

} // namespace vela
