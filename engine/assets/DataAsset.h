#pragma once
// A data asset: a named record of saved fields, stored as
//   {"type": "AppConfig", "data": { ...fields... }}
// Modules register a factory per record type, so that loading gives their own
// typed record (a class derived from DataAsset); a record of an unregistered
// type loads as a plain DataAsset.
#include "engine/assets/Asset.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <string>

namespace engine {

class DataAsset : public Asset {
public:
    // Makes the record from its name and "data"; throws (InvalidDataException)
    // when the fields are unusable.
    using Factory = std::function<std::shared_ptr<DataAsset>(std::string name, const nlohmann::ordered_json& data)>;

    DataAsset(std::string name, std::string recordType, nlohmann::ordered_json data);

    const char* typeName() const override { return "DataAsset"; }
    const std::string& recordType() const { return m_recordType; }
    const nlohmann::ordered_json& data() const { return *m_data; }

    // A later registration of the same record type replaces the earlier one.
    static void RegisterType(const std::string& recordType, Factory factory);
    static void UnregisterType(const std::string& recordType);
    // Parses the stored form and makes the record through its factory.
    static std::shared_ptr<DataAsset> FromJson(std::string name, const std::string& json);

private:
    std::string m_recordType;
    std::shared_ptr<const nlohmann::ordered_json> m_data; // held apart: the header names JSON types only
};

} // namespace engine
