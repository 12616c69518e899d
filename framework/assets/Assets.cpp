#include "framework/assets/Assets.h"

#include "framework/assets/ABManager.h"
#include "framework/assets/AssetManager.h"
#include "framework/core/Utf8.h"

#include "engine/assets/ObjectTemplates.h"
#include "engine/core/Application.h"

namespace vela {

VelaDebug& Assets::s_AssetDebug() {
    static VelaDebug* debug = new VelaDebug("【Asset】");
    return *debug;
}

void Assets::PrepareABAssets() {
    AssetManager::PrepareABManifest();
    AssetManager::PrepareAllShaders();
    AssetManager::PrepareAllFontMaterials();
}

std::shared_ptr<engine::GameObject> Assets::InstSceneObject(const std::string& templatePath) {
    return engine::Instantiate(AssetManager::LoadTemplate(templatePath));
}

std::shared_ptr<engine::BehaviorTree> Assets::InstBehaviorTree(const std::string& assetPath) {
    auto tree = AssetManager::LoadBehaviorTree(assetPath);
    return tree ? tree->Instantiate() : nullptr;
}

void Assets::SetShader(const std::shared_ptr<engine::Material>& material, const std::string& shaderName) {
    material->SetShader(AssetManager::FindShader(shaderName));
}

std::shared_ptr<engine::Material> Assets::CreaMaterial(const std::string& shaderName) {
    return std::make_shared<engine::Material>(AssetManager::FindShader(shaderName));
}

std::string Assets::GetString(const std::string& txtPath) {
    engine::Bytes bytes = AssetManager::GetBytes(txtPath);
    return DecodeUtf8(bytes.data(), bytes.size());
}

void Assets::ClearCachesAndUnloadUnusedAssets() {
    ABManager::ClearCaches();
    AssetManager::ClearCaches();
    engine::Application::GCCollect();
    engine::Application::UnloadUnusedAssets();
}

} // namespace vela
