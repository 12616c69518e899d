/*
 * Opens a version folder for the commands that use one: reads its manifest, then compares the
 * stored file of each entry with the size the manifest gives, so a caller gets either a complete
 * folder or a PackError.
 */
#include "tools/respack/VersionFolder.h"

#include "engine/core/Errors.h"
#include "engine/core/File.h"
#include "framework/core/Config.h"
#include "tools/respack/PackError.h"

namespace respack {

VersionFolder VersionFolder::Open(const std::string& dir) {
    VersionFolder folder;
    folder.dir = dir;
    folder.manifestPath = dir + "/" + vela::Config::kVersionedResManifestTxtName;
    folder.manifest = std::make_shared<vela::VersionedResManifestTxt>();
    if (!engine::File::Exists(folder.manifestPath))
        throw PackError("not a version folder (no " + std::string(vela::Config::kVersionedResManifestTxtName) + "): " + dir);
    try {
        folder.manifest->ReadFromPath(folder.manifestPath);
    } catch (const engine::Exception& e) {
        throw PackError("cannot read the manifest " + folder.manifestPath + ": " + e.what());
    }
    // Length is asked only after Exists has said yes. This step compares sizes alone; the MD5 and
    // CRC-32 of an entry are not recomputed.
    for (const auto& entry : *folder.manifest->GetResList()) {
        std::string path = folder.FilePath(*entry);
        if (!engine::File::Exists(path) || engine::File::Length(path) != entry->size())
            throw PackError("the version folder is incomplete: " + path + " (for " + entry->filePath() +
                            ") is missing or has another size");
    }
    return folder;
}

} // namespace respack
