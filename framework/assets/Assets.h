#pragma once
// The loading facade that the UI, audio, localisation and the game use: it
// prepares the asset layer once after the version update, and offers
// one-call operations that load an asset (through AssetManager) and put it
// into a component. None of them checks whether the load found something: a
// missing asset leaves the component empty.
//
//   vela::Assets::PrepareABAssets();                         // once, by the shell
//   std::string text = vela::Assets::GetString("Txts/Lang_EN.txt");   // throws when absent
//   if (auto extra = vela::Assets::TryGetString("Txts/Extra.txt")) Use(*extra);
#include "framework/core/VelaDebug.h"

#include "engine/assets/BehaviorTree.h"
#include "engine/assets/Material.h"
#include "engine/anim/SkeletonAnimation.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"

#include <memory>
#include <optional>
#include <string>

namespace vela {

class Assets {
public:
    // The logger of asset messages, tagged "【Asset】".
    static VelaDebug& s_AssetDebug();

    // The bundle manifest, all shaders and the text component's font
    // materials, in this order (not in the EditorAsset mode).
    static void PrepareABAssets();

    // A new instance of the object template (the engine refuses a missing one).
    static std::shared_ptr<engine::GameObject> InstSceneObject(const std::string& templatePath);
    static std::shared_ptr<engine::BehaviorTree> InstBehaviorTree(const std::string& assetPath);

    // Puts LoadSprite(spritePath) into the UI image.
    static void SetImage(const std::shared_ptr<engine::Image>& image, const std::string& spritePath);
    // Puts LoadTexture(texturePath) into the UI raw-texture image.
    static void SetTextureImage(const std::shared_ptr<engine::RawImage>& image, const std::string& texturePath);
    // Sets the skeleton data of a skeletal-animation component (scene kind /
    // UI kind) and builds its state afresh from it.
    static void SetSceneSkeleton(const std::shared_ptr<engine::SkeletonAnimation>& skeleton, const std::string& assetPath);
    static void SetUISkeleton(const std::shared_ptr<engine::SkeletonGraphic>& skeleton, const std::string& assetPath);

    static void SetShader(const std::shared_ptr<engine::Material>& material, const std::string& shaderName);
    static std::shared_ptr<engine::Material> CreaMaterial(const std::string& shaderName);

    // The raw file's decrypted bytes as UTF-8 text. Throws when the
    // resources hold no such file: for a file the game can do without, use
    // TryGetString, or ask Exists first.
    static std::string GetString(const std::string& txtPath);
    // The same, none when the resources hold no such file
    // (AssetManager::TryGetBytes; a listed file that is damaged still throws).
    static std::optional<std::string> TryGetString(const std::string& txtPath);
    // Whether the resources hold the raw file (AssetManager::Exists).
    static bool Exists(const std::string& txtPath);

    // Both managers' caches go, then a full collection and the engine's
    // release of assets that nothing references.
    static void ClearCachesAndUnloadUnusedAssets();
};

} // namespace vela
