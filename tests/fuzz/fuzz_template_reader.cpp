// Feeds arbitrary text to the object template reader and instantiates what
// parses, with a component whose reader takes every kind of saved field.
// Bad templates must fail with the engine's error, never crash or leave
// objects behind.
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ObjectTemplates.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Debug.h"
#include "engine/core/Engine.h"
#include "engine/core/Errors.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class Probe : public engine::Behaviour {
public:
    int number = 0;
    double real = 0;
    std::string text;
    engine::Vector3 vector;
    engine::Color color;
    std::shared_ptr<engine::GameObject> object;
    std::shared_ptr<Probe> peer;
    std::vector<std::shared_ptr<engine::Component>> parts;
    std::shared_ptr<engine::Asset> asset;
};

void Register() {
    engine::Debug::SetSink([](engine::LogType, const std::string&) {});
    engine::SetTemplateAssetLoader([](const std::string&, bool (*)(const engine::Asset&)) -> std::shared_ptr<engine::Asset> {
        return nullptr;
    });
    engine::ComponentRegistry::Register<Probe>(
        "Probe",
        [](Probe& p, const engine::TemplateValue& f) {
            f.Read("number", p.number);
            f.Read("real", p.real);
            f.Read("text", p.text);
            f.Read("vector", p.vector);
            f.Read("color", p.color);
            p.object = f["object"].AsGameObject();
            p.peer = f["peer"].AsComponent<Probe>();
            auto parts = f["parts"];
            for (size_t i = 0; i < parts.size(); ++i) p.parts.push_back(parts[i]["ref"].AsComponentAny());
            p.asset = f["asset"].AsAssetAny();
        },
        nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool kRegistered = (Register(), true);
    (void)kRegistered;
    auto& engine = engine::Engine::Instance();
    const size_t before = engine.rootObjects().size();
    try {
        auto tpl = engine::ObjectTemplate::FromJson("fuzz", std::string(reinterpret_cast<const char*>(data), size));
        auto root = engine::Instantiate(tpl);
        engine::Object::DestroyImmediate(root);
    } catch (const engine::InvalidDataException&) {
    }
    if (engine.rootObjects().size() != before) __builtin_trap(); // a failed build left objects behind
    return 0;
}
