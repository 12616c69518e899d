#include "app/VerUpdateMessages.h"

#include "engine/core/Errors.h"
#include "engine/core/LogText.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <unordered_set>

namespace vela {

namespace {

// std::map objects: an answer with many keys parses in n log n (the
// insertion-ordered objects search every key on insertion).
using Json = nlohmann::json;

// What a value is, for an error line: the type, and a scalar's text cut short;
// never the serialised tree of a container, which may be nested very deep.
std::string Describe(const Json& value) {
    if (value.is_object()) return "an object";
    if (value.is_array()) return "an array";
    return engine::QuoteForLog(value.dump(-1, ' ', false, Json::error_handler_t::replace), 64);
}

[[noreturn]] void Unreadable(const std::string& key, const std::string& why) {
    throw engine::FormatException("\"" + key + "\" " + why);
}

// A text field: a JSON string, or a number written back as its text.
std::optional<std::string> ReadText(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
    Unreadable(key, "is not a text: " + Describe(*it));
}

// A 32-bit integer field: a JSON integer or a decimal integer text.
int32_t ReadInt32(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return 0;
    if (it->is_number_unsigned()) {
        if (it->get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)) return static_cast<int32_t>(it->get<uint64_t>());
    } else if (it->is_number_integer()) {
        int64_t wide = it->get<int64_t>();
        if (wide >= INT32_MIN && wide <= INT32_MAX) return static_cast<int32_t>(wide);
    } else if (it->is_string()) {
        if (auto value = ParseVerUpdateInt32(it->get<std::string>())) return *value;
    }
    Unreadable(key, "is not a 32-bit integer: " + Describe(*it));
}

// A record field: an object, or none when absent or null.
const Json* ReadRecord(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    if (!it->is_object()) Unreadable(key, "is not an object: " + Describe(*it));
    return &*it;
}

VerUpdate_Force ReadForce(const Json& j, const std::vector<std::string>& rewardKeyOrder) {
    VerUpdate_Force force;
    force.update_version = ReadText(j, "update_version");
    force.update_type = ReadInt32(j, "update_type");
    if (const Json* reward = ReadRecord(j, "reward")) {
        force.reward.emplace();
        // The entries in the order the answer gives them, then any the order missed.
        std::vector<std::string> keys;
        std::unordered_set<std::string> seen;
        for (const std::string& key : rewardKeyOrder)
            if (reward->contains(key) && seen.insert(key).second) keys.push_back(key);
        for (auto it = reward->begin(); it != reward->end(); ++it)
            if (seen.insert(it.key()).second) keys.push_back(it.key());
        for (const std::string& key : keys) {
            const Json& value = (*reward)[key];
            std::optional<std::string> amount;
            if (!value.is_null()) amount = ReadText(*reward, key.c_str());
            if (!amount) Unreadable("reward", "entry \"" + engine::QuoteForLog(key, 64) + "\" has no amount");
            force.reward->emplace_back(key, *amount);
        }
    }
    force.notice_info = ReadText(j, "notice_info");
    return force;
}

VerUpdate_Hot ReadHot(const Json& j) {
    VerUpdate_Hot hot;
    hot.hot_version = ReadText(j, "hot_version");
    hot.md5_ver = ReadText(j, "md5_ver");
    hot.md5_pro = ReadText(j, "md5_pro");
    return hot;
}

// An offer is absent when its key is missing or holds a boolean (the service
// sends false) or null; otherwise it must be an object.
const Json* ReadOffer(const Json& data, const char* key) {
    auto it = data.find(key);
    if (it == data.end() || it->is_null() || it->is_boolean()) return nullptr;
    if (!it->is_object()) Unreadable(key, "is neither an offer nor false: " + Describe(*it));
    return &*it;
}

} // namespace

std::optional<int64_t> ParseVerUpdateInt64(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}

std::optional<int32_t> ParseVerUpdateInt32(const std::string& text) {
    auto wide = ParseVerUpdateInt64(text);
    if (!wide || *wide < INT32_MIN || *wide > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(*wide);
}

std::string VerUpdate_C2S::ToJson() const {
    // The request keeps its fields in this order.
    using Ordered = nlohmann::ordered_json;
    auto value = [](const std::optional<std::string>& v) { return v ? Ordered(*v) : Ordered(nullptr); };
    Ordered j = Ordered::object();
    j["version"] = value(version);
    j["gamechannel_id"] = value(gamechannel_id);
    j["device_id"] = value(device_id);
    j["lang"] = value(lang);
    return j.dump(-1, ' ', false, Ordered::error_handler_t::replace);
}

VerUpdate_Data VerUpdate_DataReader::Read(const Json& data) { return Read(data, {}); }

VerUpdate_Data VerUpdate_DataReader::Read(const Json& data, const std::vector<std::string>& rewardKeyOrder) {
    if (!data.is_object()) Unreadable("data", "is not an object: " + Describe(data));
    VerUpdate_Data result;
    if (const Json* force = ReadOffer(data, "force")) result.force = ReadForce(*force, rewardKeyOrder);
    if (const Json* hot = ReadOffer(data, "hot")) result.hot = ReadHot(*hot);
    return result;
}

void VerUpdate_DataReader::Write(const VerUpdate_Data&, Json&) {
    throw engine::NotSupportedException("VerUpdate_Data is read only");
}

VerUpdate_S2C VerUpdate_S2C::FromJson(const std::string& text) {
    // The keys of data.force.reward in the order they come (the parsed objects are sorted).
    std::vector<std::string> rewardKeyOrder;
    std::vector<std::string> keyAt; // the latest key seen at each depth
    auto recordKeys = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (event != Json::parse_event_t::key || depth < 1) return true;
        const auto d = static_cast<size_t>(depth);
        if (keyAt.size() < d) keyAt.resize(d);
        keyAt[d - 1] = parsed.get<std::string>();
        if (d == 4 && keyAt[0] == "data" && keyAt[1] == "force" && keyAt[2] == "reward") rewardKeyOrder.push_back(keyAt[3]);
        return true;
    };
    Json j = Json::parse(text, recordKeys, false);
    if (j.is_discarded()) throw engine::FormatException("the answer is not JSON");
    if (!j.is_object()) throw engine::FormatException("the answer is not a JSON object");
    VerUpdate_S2C s2c;
    s2c.code = ReadInt32(j, "code");
    auto data = j.find("data");
    if (data != j.end() && !data->is_null()) s2c.data = VerUpdate_DataReader::Read(*data, rewardKeyOrder);
    return s2c;
}

} // namespace vela
