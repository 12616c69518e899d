#pragma once
// An app package for tests, laid out as a directory or as a zip file, and set
// as the running app's package (Application::streamingAssetsPath).
#include "engine/assets/ZipArchive.h"
#include "engine/core/Application.h"
#include "engine/core/File.h"

#include "tests/support/TempDir.h"

#include <map>
#include <set>
#include <string>

namespace vela::test {

enum class PackageForm { Directory, Zip };

inline const char* PackageFormName(PackageForm f) { return f == PackageForm::Directory ? "Directory" : "Zip"; }

// Writes `files` (package path -> content) as a package and makes it the app's package.
inline std::string MakeAppPackage(const TempDir& dir, PackageForm form,
                                  const std::map<std::string, engine::Bytes>& files) {
    std::string root;
    if (form == PackageForm::Directory) {
        root = dir.Sub("package");
        for (auto& [path, content] : files) {
            std::string full = root + "/" + path;
            engine::Directory::CreateDirectory(engine::Path::GetDirectoryName(full));
            engine::File::WriteAllBytes(full, content);
        }
    } else {
        root = dir.Sub("package.apk");
        engine::detail::ZipWriter zip;
        std::set<std::string> folders;
        for (auto& [path, content] : files) {
            // Folder entries, as installed packages carry them.
            for (auto f = engine::Path::GetDirectoryName(path); !f.empty(); f = engine::Path::GetDirectoryName(f))
                if (folders.insert(f).second) zip.Add(f + "/", {});
            zip.Add(path, content);
        }
        engine::File::WriteAllBytes(root, zip.Finish());
    }
    engine::Application::SetStreamingAssetsPath(root);
    return root;
}

inline engine::Bytes Text(const std::string& s) { return engine::Bytes(s.begin(), s.end()); }

} // namespace vela::test
