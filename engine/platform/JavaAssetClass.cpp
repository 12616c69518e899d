// "com.velaframewrok.MyAsset": files inside the installed app package, read
// through the package reader that the package's owner installs.
#include "engine/platform/DesktopJavaClasses.h"

namespace engine::detail {

namespace {

// The package's asset manager only knows relative paths inside the package:
// an absolute path or a ".." step names no asset, it never leaves the package.
bool IsPackagePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

const std::string& PathArgument(const JavaArgs& args) {
    if (args[0].IsNull()) throw AndroidJavaException("java.lang.NullPointerException", "path is null");
    return args[0].AsString();
}

PackageFileReader Reader() {
    auto reader = JavaRuntime::packageFileReader();
    if (!reader.exists || !reader.read)
        throw AndroidJavaException("java.lang.IllegalStateException", "no app package reader is installed");
    return reader;
}

} // namespace

JavaClassDefinition MakeAssetClass() {
    JavaClassDefinition def(kJavaAssetClassName);
    def.Static("ExistsFile", "(Ljava/lang/String;)Z", [](JavaInstance&, const JavaArgs& args) {
        const std::string& path = PathArgument(args);
        const auto reader = Reader();
        return JavaValue(IsPackagePath(path) && reader.exists(path));
    });
    def.Static("GetBytes", "(Ljava/lang/String;)[B", [](JavaInstance&, const JavaArgs& args) {
        const std::string& path = PathArgument(args);
        const auto reader = Reader();
        if (!IsPackagePath(path) || !reader.exists(path))
            throw AndroidJavaException("java.io.FileNotFoundException", path);
        Bytes bytes = reader.read(path);
        // Java bytes are signed; the bits are kept as they are.
        return JavaValue(std::vector<int8_t>(reinterpret_cast<const int8_t*>(bytes.data()),
                                             reinterpret_cast<const int8_t*>(bytes.data()) + bytes.size()));
    });
    return def;
}

} // namespace engine::detail
