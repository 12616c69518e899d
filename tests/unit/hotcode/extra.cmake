# The sample game's modules, as the build gathers them per game version, and
# the metadata images of the app's libraries, read by the hot-code tests.
get_property(game_modules GLOBAL PROPERTY VELA_GAME_MODULE_TARGETS)
add_dependencies(${exe} ${game_modules})
target_compile_definitions(${exe} PRIVATE
  VELA_TEST_HOT_DLLS_DIR="${VELA_HOT_DLLS_DIR}"
  VELA_TEST_AOT_IMAGES_DIR="${VELA_AOT_IMAGES_DIR}")
target_link_libraries(${exe} PRIVATE ZLIB::ZLIB)
