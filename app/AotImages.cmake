# The metadata images of the app's own libraries, one small text file per
# library, written at generate time to <build>/AOTDlls/<name>.bytes. The
# package carries them as the built-in resources "AOTDlls/<name>", which
# TryPatchAotDlls hands to the metadata supplement at start-up. The names and
# their order are MyAOTGenericReferences::PatchedAOTAssemblyList.
set(VELA_AOT_IMAGES_DIR ${CMAKE_BINARY_DIR}/AOTDlls CACHE INTERNAL "Folder of the built metadata images")
set(VELA_LIBRARY_VERSION 1.0.0)
set(VELA_COMPILER "${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION}")

# name|library|version, in supplement order.
set(VELA_AOT_IMAGES
  "App.dll|app|${VELA_LIBRARY_VERSION}"
  "Tween.dll|engine tween runner|${VELA_LIBRARY_VERSION}"
  "VelaFramework.dll|framework|${VELA_LIBRARY_VERSION}"
  "Json.dll|json|${nlohmann_json_VERSION}"
  "StdExt.dll|fmt|${fmt_VERSION}"
  "Engine.Core.dll|engine core|${VELA_LIBRARY_VERSION}"
  "Engine.UI.dll|engine ui|${VELA_LIBRARY_VERSION}"
  "StdLib.dll|c++ standard library|${CMAKE_CXX_COMPILER_VERSION}"
  "Skeleton.Runtime.dll|engine skeletal animation|${VELA_LIBRARY_VERSION}")

foreach(entry ${VELA_AOT_IMAGES})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 library)
  list(GET parts 2 version)
  file(GENERATE OUTPUT ${VELA_AOT_IMAGES_DIR}/${name}.bytes CONTENT
"vela-aot-image 1
assembly: ${name}
library: ${library}
version: ${version}
compiler: ${VELA_COMPILER}
")
endforeach()
