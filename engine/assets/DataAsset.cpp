/*
 * Turns the stored JSON of a data asset into a record object. FromJson checks the outer shape,
 * then looks up the record type in one process-wide factory map, which RegisterType and
 * UnregisterType edit. A type has to be registered before its assets load, because records already
 * made are not converted later.
 */
#include "engine/assets/DataAsset.h"

#include "engine/assets/AssetJson.h"
#include "engine/core/Errors.h"

#include <nlohmann/json.hpp>

#include <map>

namespace engine {

namespace {

// Allocated once and not deleted, so the map stays usable while static objects are being
// destroyed.
std::map<std::string, DataAsset::Factory>& Factories() {
    static auto* factories = new std::map<std::string, DataAsset::Factory>();
    return *factories;
}

} // namespace

DataAsset::DataAsset(std::string name, std::string recordType, nlohmann::ordered_json data)
    : Asset(std::move(name)), m_recordType(std::move(recordType)), m_data(std::make_shared<const nlohmann::ordered_json>(std::move(data))) {}

void DataAsset::RegisterType(const std::string& recordType, Factory factory) {
    if (!factory) throw ArgumentNullException("factory");
    Factories()[recordType] = std::move(factory);
}

void DataAsset::UnregisterType(const std::string& recordType) { Factories().erase(recordType); }

std::shared_ptr<DataAsset> DataAsset::FromJson(std::string name, const std::string& json) {
    const std::string what = "data asset \"" + name + "\"";
    auto doc = detail::ParseAssetJson(json, what);
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string())
        throw InvalidDataException(what + ": needs a text \"type\"");
    std::string recordType = doc["type"].get<std::string>();
    // A missing "data" counts as an empty record, while a present null or list is rejected below.
    nlohmann::ordered_json data = doc.contains("data") ? doc["data"] : nlohmann::ordered_json::object();
    if (!data.is_object()) throw InvalidDataException(what + ": \"data\" is not an object");
    auto it = Factories().find(recordType);
    if (it == Factories().end()) return std::make_shared<DataAsset>(std::move(name), std::move(recordType), std::move(data));
    std::shared_ptr<DataAsset> record;
    // An InvalidDataException from the factory passes unchanged; other standard exceptions become
    // one, with the asset and record type put in front.
    try {
        record = it->second(name, data);
    } catch (const InvalidDataException&) {
        throw;
    } catch (const std::exception& e) {
        throw InvalidDataException(what + " (" + recordType + "): " + e.what());
    }
    if (!record) throw InvalidDataException(what + ": the factory of \"" + recordType + "\" made no record");
    return record;
}

} // namespace engine
