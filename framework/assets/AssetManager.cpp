/*
 * Finds and loads the game's assets and raw files for the current resource-use mode.
 * FindBundleAsset looks a load path up in the asset-to-bundle table, itself a raw file read on
 * first need, and LoadAB works out the bundle's file and hands it to ABManager, which calls back
 * into LoadAB for dependencies not yet loaded. In the versioned modes both bundles and raw files
 * are located through one map, so SetVersionedResMap comes first, then PrepareABManifest, then
 * anything that loads a bundle. All of it shares one process-wide state object, which also holds
 * the sprite, texture, atlas and shader caches.
 */
#include "framework/assets/AssetManager.h"

#include "framework/assets/Asset2ABTxt.h"
#include "framework/assets/AtlasBinder.h"
#include "framework/assets/EncryptUtility.h"
#include "framework/assets/IntegrityUtility.h"
#include "framework/assets/PathUtility.h"
#include "framework/core/AppConfig.h"
#include "framework/core/AsciiCase.h"
#include "framework/core/Config.h"
#include "framework/platform/AndroidUtil.h"

#include "engine/assets/FontMaterialRegistry.h"
#include "engine/core/Application.h"
#include "engine/core/Format.h"
#include "engine/core/Thread.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace vela {

namespace {

// The shader maps and the asset-to-bundle table last as long as the process; ClearCaches empties
// only the sprite, texture and atlas caches.
struct AssetManagerState {
    AssetManagerState() : sm_SpriteCache(100), sm_TextureCache(100), sm_AtlasCache2(10, 10) {}

    // A flag of its own, rather than a test for an empty map, so that a table without rows is not
    // read again on each lookup.
    bool load2ABAssetMapBuilt = false;
    std::unordered_map<std::string, std::pair<std::string, std::string>> sm_Load2ABAssetMap;
    AssetManager::VersionedResMap sm_VersionedResMap;
    std::unordered_map<std::string, std::shared_ptr<engine::Shader>> sm_ShaderCahe;
    std::unordered_map<std::string, std::shared_ptr<engine::ShaderVariantCollection>> sm_SVCCahe;
    WeakCache<std::string, engine::Sprite> sm_SpriteCache;
    WeakCache<std::string, engine::Texture2D> sm_TextureCache;
    // Atlases whose tag is listed in residentAtlasTags, keyed by load path; the others go to
    // sm_AtlasCache2.
    std::unordered_map<std::string, std::shared_ptr<engine::SpriteAtlas>> sm_AtlasCache1;
    MixedCache<std::string, engine::SpriteAtlas> sm_AtlasCache2;
    std::vector<std::string> residentAtlasTags{"Common"};
    // Needed only by AlertEditorAssetPathCase; empty means not set.
    std::string editorAssetsDir;
};

// Made at the first use of the manager, which also hooks the engine's atlas
// requests up.
AssetManagerState& S() {
    // Never deleted, so no asset reference is released during static destruction, when the
    // engine's own globals may already be gone.
    static AssetManagerState* state = [] {
        auto* s = new AssetManagerState();
        // Runs inside the initialiser of the static, so registering must not lead back into S():
        // entering the initialiser again on the same thread is undefined behaviour.
        AtlasBinder::Register();
        return s;
    }();
    return *state;
}

ResUseMode UseMode() { return CheckResUseMode(AppConfig::Instance()->resUseMode); }
BuiltInResType PackageKind() { return CheckBuiltInResType(AppConfig::Instance()->builtInResType); }
bool OnAndroid() { return engine::Application::platform() == engine::RuntimePlatform::Android; }

// The reference points into the map and is good only until SetVersionedResMap replaces it. A
// missing key throws; there is no fallback to an unversioned file.
const VersionedResLocation& FindVersioned(const std::string& key) {
    const auto& map = S().sm_VersionedResMap;
    auto it = map.find(key);
    if (it == map.end()) throw engine::KeyNotFoundException("\"" + key + "\" is not in the versioned resource map");
    return it->second;
}

// The file of a bundle (or of the manifest's bundle) in the current mode.
std::string BundleFilePath(const std::string& abName) {
    switch (UseMode()) {
        case ResUseMode::AllowHotUpdate: break;
        case ResUseMode::OnlyBuiltIn:
            // Only a package without versions stores a bundle under its plain name. The other
            // built-in packages and the hot-update mode leave the switch and go through the
            // versioned map.
            if (PackageKind() == BuiltInResType::NoVersion) {
                return engine::Path::Combine(engine::Path::Combine(Config::builtInResDir(), Config::kAssetBundlesDirName),
                                             abName);
            }
            break;
        case ResUseMode::EditorAsset:
            throw engine::NotSupportedException("asset bundles are not used in the EditorAsset mode: " + abName);
    }
    return AssetManager::ShortABPath2FullVersionedPath(PathUtility::CombineByADS({Config::kAssetBundlesDirName, abName}));
}

// A file of the installed app package on Android, by its path under the
// package's asset root: "MyRes" joined with the file's path under it.
engine::Bytes ReadPackageFile(const std::string& fileName) {
    return AndroidUtil::GetBytes(engine::Path::Combine(Config::kResRootDirName, fileName));
}

std::string ShaderABName() {
    // The lower-casing has to match ABManager's default resident name, which is built from the
    // same two constants. A name in another case would not be found there, and the shader bundle
    // would land in the evictable cache.
    return AsciiToLower(std::string(Config::kShaderABNameWithoutExtension) + Config::kAssetBundleExtension);
}

std::string FontMaterialsABName() {
    return AsciiToLower(std::string(Config::kTMPFontMaterialsABNameWithoutExtension) + Config::kAssetBundleExtension);
}

} // namespace

void AssetManager::SetVersionedResMap(VersionedResMap versionedResMap) {
    // Replaces the whole map, with no merging. In a versioned mode every lookup before this call
    // throws, as the map starts empty.
    S().sm_VersionedResMap = std::move(versionedResMap);
}

void AssetManager::PrepareABManifest() {
    // Called for its side effect: the first use hooks up the engine's atlas requests before
    // anything is loaded. The other bare S() calls in the loaders serve the same end.
    S();
    ResUseMode mode = UseMode();
    if (mode != ResUseMode::OnlyBuiltIn && mode != ResUseMode::AllowHotUpdate) {
        throw engine::NotSupportedException("the bundle manifest is not used in this resource-use mode");
    }
    // The manifest's bundle is located like any other bundle, so in a versioned mode it needs its
    // own entry in the map.
    ABManager::LoadManifest(BundleFilePath(Config::kABManifestABName), Config::kABManifestAssetName);
}

void AssetManager::PrepareAllShaders() {
    auto& s = S();
    // Needs the manifest, since ABManager refuses to load a bundle without one.
    auto bundle = LoadAB(ShaderABName());
    for (const std::string& name : bundle->GetAllAssetNames()) {
        auto asset = bundle->LoadAsset<engine::Asset>(name);
        if (auto shader = std::dynamic_pointer_cast<engine::Shader>(asset)) {
            // Keyed by the shader's own name, not its asset name, because FindShader is asked by
            // shader name. emplace keeps the existing entry and reports false on a duplicate, so
            // running this a second time over the same shaders throws.
            if (!s.sm_ShaderCahe.emplace(shader->name(), shader).second) {
                throw engine::DuplicateKeyException("a shader named \"" + shader->name() + "\" is already present");
            }
        } else if (auto svc = std::dynamic_pointer_cast<engine::ShaderVariantCollection>(asset)) {
            if (!s.sm_SVCCahe.emplace(svc->name(), svc).second) {
                throw engine::DuplicateKeyException("a shader variant collection named \"" + svc->name() +
                                                    "\" is already present");
            }
        }
    }
    // Warm-up waits until the loop has ended, so that every shader in the bundle is loaded before
    // the variants that refer to them are prepared.
    for (auto& [name, svc] : s.sm_SVCCahe) svc->WarmUp();
}

void AssetManager::PrepareAllFontMaterials() {
    S();
    auto bundle = LoadAB(FontMaterialsABName());
    for (const std::string& name : bundle->GetAllAssetNames()) {
        auto material = bundle->LoadAsset<engine::Material>(name);
        // The bundle may list assets that are not materials; those come back null and are passed
        // over.
        if (!material) continue;
        engine::FontMaterialRegistry::Add(engine::FontMaterialRegistry::HashOf(material->name()), material);
    }
}

std::shared_ptr<engine::Shader> AssetManager::FindShader(const std::string& shaderName) {
    const auto& cache = S().sm_ShaderCahe;
    auto it = cache.find(shaderName);
    // A shader from the bundle wins over one of the same name known to the engine, which is asked
    // only on a miss.
    if (it != cache.end()) return it->second;
    return engine::Shader::Find(shaderName);
}

std::shared_ptr<engine::ObjectTemplate> AssetManager::LoadTemplate(const std::string& templatePath) {
    S();
    return LoadGameRes<engine::ObjectTemplate>(templatePath);
}

std::shared_ptr<engine::BehaviorTree> AssetManager::LoadBehaviorTree(const std::string& assetPath) {
    S();
    return LoadGameRes<engine::BehaviorTree>(assetPath);
}

std::shared_ptr<engine::Sprite> AssetManager::LoadSprite(const std::string& spritePath) {
    auto& cache = S().sm_SpriteCache;
    // A null result counts as a miss, and the sprite is loaded again under the same path.
    // LoadTexture works the same way.
    if (auto sprite = cache.TryGet(spritePath)) return sprite;
    auto sprite = LoadGameRes<engine::Sprite>(spritePath);
    cache.Add(spritePath, sprite);
    return sprite;
}

std::shared_ptr<engine::SkeletonData> AssetManager::LoadSkeletonData(const std::string& assetPath) {
    S();
    return LoadGameRes<engine::SkeletonData>(assetPath);
}

std::shared_ptr<engine::Texture2D> AssetManager::LoadTexture(const std::string& texturePath) {
    auto& cache = S().sm_TextureCache;
    if (auto texture = cache.TryGet(texturePath)) return texture;
    auto texture = LoadGameRes<engine::Texture2D>(texturePath);
    cache.Add(texturePath, texture);
    return texture;
}

std::shared_ptr<engine::SpriteAtlas> AssetManager::LoadAtlas(const std::string& atlasTag) {
    auto& s = S();
    // Both atlas caches are keyed by this full load path, while the resident list below holds bare
    // tags; the two must not be mixed up.
    const std::string loadPath = engine::Format(kAtlasFormat, atlasTag);
    auto resident = s.sm_AtlasCache1.find(loadPath);
    if (resident != s.sm_AtlasCache1.end()) return resident->second;
    if (auto atlas = s.sm_AtlasCache2.TryGet(loadPath)) return atlas;

    auto atlas = LoadGameRes<engine::SpriteAtlas>(loadPath);
    // A missing atlas is not cached: the next request looks again.
    if (!atlas) return nullptr;
    const auto& tags = s.residentAtlasTags;
    // The choice is made once, at load time. With the default list, "Common" goes to the resident
    // map and stays until ClearCaches, and any other tag goes to the mixed cache. Adding a tag
    // later does not move an atlas that is already cached.
    if (std::find(tags.begin(), tags.end(), atlasTag) != tags.end()) s.sm_AtlasCache1[loadPath] = atlas;
    else s.sm_AtlasCache2.Add(loadPath, atlas);
    return atlas;
}

std::shared_ptr<engine::Material> AssetManager::LoadMaterial(const std::string& materialPath) {
    S();
    return LoadGameRes<engine::Material>(materialPath);
}

std::shared_ptr<engine::Material> AssetManager::LoadFontMaterial(const std::string& materialName) {
    return LoadMaterial(engine::Format(kFontMaterialFormat, materialName));
}

std::shared_ptr<engine::AudioClip> AssetManager::LoadAudioClip(const std::string& audioClipPath) {
    S();
    return LoadGameRes<engine::AudioClip>(audioClipPath);
}

engine::Bytes AssetManager::GetBytes(const std::string& bytesPath) { return LoadRawFile(bytesPath); }

engine::Bytes AssetManager::GetBytesBoundToManifest(const std::string& bytesPath) { return LoadRawFile(bytesPath, true); }

bool AssetManager::Exists(const std::string& bytesPath) {
    S();
    // Lower-cased just as in LoadRawFile, so both look for the same key. The choice of place below
    // also mirrors that method, and a change to one needs the same change in the other.
    const std::string lowerPath = AsciiToLower(bytesPath);
    const ResUseMode mode = UseMode();
    const bool versioned = mode == ResUseMode::AllowHotUpdate ||
                           (mode == ResUseMode::OnlyBuiltIn && PackageKind() != BuiltInResType::NoVersion);
    if (versioned) {
        const auto& map = S().sm_VersionedResMap;
        // Answered from the map alone, without touching the disk.
        return map.find(PathUtility::CombineByADS({Config::kRawFilesDirName, lowerPath})) != map.end();
    }
    // The editor mode answers false where LoadRawFile would throw, so TryGetBytes returns an empty
    // optional there.
    if (mode != ResUseMode::OnlyBuiltIn) return false;
    const std::string rel = engine::Path::Combine(Config::kRawFilesDirName, lowerPath);
    return OnAndroid() ? AndroidUtil::ExistsFile(engine::Path::Combine(Config::kResRootDirName, rel))
                       : engine::File::Exists(engine::Path::Combine(Config::builtInResDir(), rel));
}

std::optional<engine::Bytes> AssetManager::TryGetBytes(const std::string& bytesPath) {
    // Only absence gives nullopt; whatever LoadRawFile throws for a file that does exist reaches
    // the caller.
    if (!Exists(bytesPath)) return std::nullopt;
    return GetBytes(bytesPath);
}

void AssetManager::ClearCaches() {
    // Drops this manager's references only. An asset still held elsewhere lives on, and loaded
    // bundles are left to ABManager::ClearCaches.
    auto& s = S();
    s.sm_SpriteCache.Clear();
    s.sm_TextureCache.Clear();
    s.sm_AtlasCache1.clear();
    s.sm_AtlasCache2.Clear();
}

std::pair<std::shared_ptr<engine::AssetBundle>, std::string> AssetManager::FindBundleAsset(const std::string& loadPath) {
    auto& s = S();
    if (!s.load2ABAssetMapBuilt) {
        Asset2ABTxt table;
        table.ReadFromBytes(LoadRawFile(Config::kAsset2ABTxtRelPath));
        for (const auto& [key, item] : *table.GetDict()) {
            // A row "a;b;c" makes load path "a" lead to asset "c" in bundle "b".
            s.sm_Load2ABAssetMap[item->loadPath()] = {item->abName(), item->assetPath()};
        }
        // Set only after the whole table is in, so a read that throws leaves it false and the next
        // call tries again.
        s.load2ABAssetMapBuilt = true;
    }
    auto it = s.sm_Load2ABAssetMap.find(loadPath);
    if (it == s.sm_Load2ABAssetMap.end()) {
        throw engine::KeyNotFoundException("\"" + loadPath + "\" is not in the asset-to-bundle table");
    }
    // Copies the pair, so the names used below do not depend on the map entry.
    const auto [abName, assetPath] = it->second;
    return {LoadAB(abName), assetPath};
}

engine::Bytes AssetManager::LoadRawFile(const std::string& loadPath, bool boundToManifest) {
    VELA_ASSERT_MAIN_THREAD("AssetManager::LoadRawFile");
    S();
    const std::string lowerPath = AsciiToLower(loadPath);
    engine::Bytes bytes;
    // The versioned file name starts with the MD5 of the stored bytes.
    auto checkBinding = [&](const VersionedResLocation& location) {
        // `bytes` is captured by reference, so this may run only after the file has been read, and
        // it must run before decryption because the hash covers the stored bytes.
        if (!boundToManifest) return;
        const std::string& name = location.versionedFileName;
        // A name such as "ab12.txt" gives "ab12". Without a dot, find returns npos and the whole
        // name is compared.
        const std::string expected = name.substr(0, name.find('.'));
        if (IntegrityUtility::CalcMD5(bytes) != expected)
            throw engine::CryptographicException("\"" + loadPath + "\" is not the file the installed manifest names (" +
                                                 name + ")");
    };
    switch (UseMode()) {
        case ResUseMode::AllowHotUpdate: {
            const auto& location = FindVersioned(PathUtility::CombineByADS({Config::kRawFilesDirName, lowerPath}));
            // Files inside an installed Android package are not plain files on disk and need the
            // platform's reader. Downloaded files are ordinary ones, on Android too.
            if (location.isBuiltIn && OnAndroid()) {
                bytes = ReadPackageFile(location.versionedFileName);
            } else {
                const std::string& dir = location.isBuiltIn ? Config::builtInResDir() : Config::hotUpdateResDir();
                bytes = engine::File::ReadAllBytes(engine::Path::Combine(dir, location.versionedFileName));
            }
            checkBinding(location);
            break;
        }
        case ResUseMode::OnlyBuiltIn:
            if (PackageKind() != BuiltInResType::NoVersion) {
                const auto& location = FindVersioned(PathUtility::CombineByADS({Config::kRawFilesDirName, lowerPath}));
                // isBuiltIn is not consulted here, as this mode reads from the package alone.
                bytes = OnAndroid() ? ReadPackageFile(location.versionedFileName)
                                    : engine::File::ReadAllBytes(
                                          engine::Path::Combine(Config::builtInResDir(), location.versionedFileName));
                checkBinding(location);
            } else {
                // Without versions the lower-cased path is itself the file's place under the
                // resource root, and no map entry is needed.
                const std::string rel = engine::Path::Combine(Config::kRawFilesDirName, lowerPath);
                bytes = OnAndroid() ? ReadPackageFile(rel)
                                    : engine::File::ReadAllBytes(engine::Path::Combine(Config::builtInResDir(), rel));
            }
            break;
        case ResUseMode::EditorAsset:
            throw engine::NotSupportedException("raw files are not read in the EditorAsset mode: " + loadPath);
    }
    // Every raw file is stored encrypted.
    return EncryptUtility::AesDecrypt(bytes, Config::aesKey(), Config::aesIV());
}

std::shared_ptr<engine::AssetBundle> AssetManager::LoadAB(const std::string& abName) {
    VELA_ASSERT_MAIN_THREAD("AssetManager::LoadAB");
    S();
    // The path is worked out before ABManager looks into its caches, so in a versioned mode a name
    // missing from the map throws even if the bundle is loaded. Calls can nest, because ABManager
    // comes back here for each missing dependency.
    return ABManager::LoadAB(BundleFilePath(abName), abName);
}

bool AssetManager::IsEditorAssetUseMode() { return AppConfig::Instance()->resUseMode == ResUseMode::EditorAsset; }

bool AssetManager::IsHotUpdateResUseMode() { return AppConfig::Instance()->resUseMode == ResUseMode::AllowHotUpdate; }

void AssetManager::SetEditorAssetsDir(const std::string& assetsDir) { S().editorAssetsDir = assetsDir; }

void AssetManager::AlertEditorAssetPathCase(const std::string& assetPath) {
    const std::string& assetsDir = S().editorAssetsDir;
    if (assetsDir.empty()) throw engine::InvalidOperationException("no editor assets directory is set");
    namespace fs = std::filesystem;
    // Works on the text alone: the leading assets directory name is cut off, so that
    // "<assets>/UI/a.png" becomes "UI/a.png" and can be joined to the editor's real directory.
    fs::path relative = fs::path(assetPath).lexically_relative(Config::kAssetsDirName);
    std::string fullPath = fs::absolute(fs::path(assetsDir) / relative).lexically_normal().string();
    // On a disk that ignores case, a wrongly cased path still opens, so only comparing it with the
    // spelling on disk shows the mistake. GetExactPath itself throws when the file is not there at
    // all.
    if (fullPath != GetExactPath(fullPath)) {
        throw engine::Exception("请检查文件路径(含大小写): " + assetPath);
    }
}

std::string AssetManager::GetExactPath(const std::string& fullPath) {
    if (!engine::File::Exists(fullPath)) throw engine::FileNotFoundException("文件未找到：" + fullPath, ENOENT);
    namespace fs = std::filesystem;
    const std::string dir = engine::Path::GetDirectoryName(fullPath);
    const std::string parent = engine::Path::GetDirectoryName(dir);
    std::vector<std::string> subdirs;
    // Lists the siblings of the file's directory to learn how that directory is really spelled.
    // Asked for "/p/ui/A.png" with "/p/UI/a.png" on disk, it finds "/p/UI" and returns the second
    // path. Directories further up are taken as given.
    for (const auto& entry : fs::directory_iterator(parent.empty() ? "." : parent)) {
        if (entry.is_directory()) subdirs.push_back(entry.path().string());
    }
    // Directory iteration has no set order; sorting makes the pick repeatable when two names
    // differ only in case.
    std::sort(subdirs.begin(), subdirs.end());
    auto subdir = std::find_if(subdirs.begin(), subdirs.end(),
                               [&](const std::string& d) { return AsciiEqualsIgnoreCase(d, dir); });
    if (subdir != subdirs.end()) {
        for (const std::string& file : engine::Directory::GetFiles(*subdir)) {
            if (AsciiEqualsIgnoreCase(file, fullPath)) return file;
        }
    }
    throw engine::FileNotFoundException("文件未找到：" + fullPath, ENOENT);
}

std::string AssetManager::ShortABPath2FullVersionedPath(const std::string& shortABPath) {
    // Throws for an unmapped path, so this serves the versioned modes only.
    const auto& location = FindVersioned(shortABPath);
    // Picks the root for each file: one map can mix files shipped with the app and files
    // downloaded later.
    const std::string& dir = location.isBuiltIn ? Config::builtInResDir() : Config::hotUpdateResDir();
    return engine::Path::Combine(dir, location.versionedFileName);
}

// A mutable reference, so callers can extend the list; a change counts for atlases loaded
// afterwards.
std::vector<std::string>& AssetManager::residentAtlasTags() { return S().residentAtlasTags; }

// This and the accessors below return live references, not snapshots: later loads show up in them,
// and iterators kept across a load may become invalid.
const std::unordered_map<std::string, std::shared_ptr<engine::Shader>>& AssetManager::shaderCache() {
    return S().sm_ShaderCahe;
}

const std::unordered_map<std::string, std::shared_ptr<engine::ShaderVariantCollection>>& AssetManager::svcCache() {
    return S().sm_SVCCahe;
}

const std::unordered_map<std::string, std::shared_ptr<engine::SpriteAtlas>>& AssetManager::residentAtlasCache() {
    return S().sm_AtlasCache1;
}

const MixedCache<std::string, engine::SpriteAtlas>& AssetManager::atlasCache() { return S().sm_AtlasCache2; }

} // namespace vela
