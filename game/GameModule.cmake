# How the sample game's modules are built: vela_game_module()
# (cmake/VelaGameModule.cmake, the function a game project uses with an
# installed Vela), for every version of VELA_GAME_VERSIONS at once. The
# modules of a version are gathered as the resource tool packs them:
#   <build>/HotDlls/<version>/<Assembly>.dll.bytes
# A module that does not change between versions is built once and gathered
# into every version (VERSIONS ${VELA_GAME_VERSIONS}).
set(VELA_GAME_VERSIONS 1.0.0 1.0.1)
set(VELA_HOT_DLLS_DIR ${CMAKE_BINARY_DIR}/HotDlls CACHE INTERNAL "Folder of the game's modules, one folder per game version")
