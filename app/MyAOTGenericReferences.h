#pragma once
// The app's own libraries whose metadata images ship among the built-in
// resources under "AOTDlls" (one image per library, made by the build into
// <build>/AOTDlls/<name>.bytes), in the order they are supplemented.
#include <array>
#include <string_view>

namespace vela {

class MyAOTGenericReferences {
public:
    static constexpr std::array<std::string_view, 9> PatchedAOTAssemblyList = {
        "App.dll",             // the shell
        "Tween.dll",           // the tweening library
        "VelaFramework.dll",   // the framework
        "Json.dll",            // the JSON library
        "StdExt.dll",          // extensions of the core class library (text formatting)
        "Engine.Core.dll",     // the engine's core module
        "Engine.UI.dll",       // the engine's UI module
        "StdLib.dll",          // the core class library
        "Skeleton.Runtime.dll" // the skeletal-animation runtime
    };

    // Keeps generic instantiations that game code needs in the build; it does
    // nothing when called and no run-time flow calls it.
    static void RefMethods();
};

} // namespace vela
