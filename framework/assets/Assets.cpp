/*
 * Each call here resolves a path or name through AssetManager and hands the result straight to an
 * engine object or to the UTF-8 decoder. The only state kept here is the logger; caching is left
 * to the two managers. Nothing is caught, so load errors reach the caller, and component and
 * material pointers must not be null.
 */
#include "framework/assets/Assets.h"

#include "framework/assets/ABManager.h"
#include "framework/assets/AssetManager.h"
#include "framework/core/Utf8.h"

#include "engine/assets/ObjectTemplates.h"
#include "engine/core/Application.h"

namespace vela {

// Allocated on first use and never deleted, so the reference stays valid even while other statics
// are destroyed at exit.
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

// A missing tree yields null here instead of reaching Instantiate, so callers must test the
// result.
std::shared_ptr<engine::BehaviorTree> Assets::InstBehaviorTree(const std::string& assetPath) {
    auto tree = AssetManager::LoadBehaviorTree(assetPath);
    return tree ? tree->Instantiate() : nullptr;
}

void Assets::SetImage(const std::shared_ptr<engine::Image>& image, const std::string& spritePath) {
    image->SetSprite(AssetManager::LoadSprite(spritePath));
}

void Assets::SetTextureImage(const std::shared_ptr<engine::RawImage>& image, const std::string& texturePath) {
    image->SetTexture(AssetManager::LoadTexture(texturePath));
}

void Assets::SetSceneSkeleton(const std::shared_ptr<engine::SkeletonAnimation>& skeleton, const std::string& assetPath) {
    skeleton->SetSkeletonDataAsset(AssetManager::LoadSkeletonData(assetPath));
    // Must follow the data assignment, since the state is rebuilt from the data set at that
    // moment.
    skeleton->Initialize(true);
}

void Assets::SetUISkeleton(const std::shared_ptr<engine::SkeletonGraphic>& skeleton, const std::string& assetPath) {
    skeleton->SetSkeletonDataAsset(AssetManager::LoadSkeletonData(assetPath));
    skeleton->Initialize(true);
}

void Assets::SetShader(const std::shared_ptr<engine::Material>& material, const std::string& shaderName) {
    material->SetShader(AssetManager::FindShader(shaderName));
}

// Makes a new material on each call, so changing one result doesn't affect another.
std::shared_ptr<engine::Material> Assets::CreaMaterial(const std::string& shaderName) {
    return std::make_shared<engine::Material>(AssetManager::FindShader(shaderName));
}

std::string Assets::GetString(const std::string& txtPath) {
    engine::Bytes bytes = AssetManager::GetBytes(txtPath);
    return DecodeUtf8(bytes.data(), bytes.size());
}

// An empty optional means absent; a file that decrypts to zero bytes still returns a value.
std::optional<std::string> Assets::TryGetString(const std::string& txtPath) {
    std::optional<engine::Bytes> bytes = AssetManager::TryGetBytes(txtPath);
    if (!bytes) return std::nullopt;
    return DecodeUtf8(bytes->data(), bytes->size());
}

bool Assets::Exists(const std::string& txtPath) { return AssetManager::Exists(txtPath); }

// The caches are emptied first because assets they still hold would count as referenced and
// survive the unload.
void Assets::ClearCachesAndUnloadUnusedAssets() {
    ABManager::ClearCaches();
    AssetManager::ClearCaches();
    engine::Application::GCCollect();
    engine::Application::UnloadUnusedAssets();
}

} // namespace vela
