# How the sample game's modules are built. Each module is a shared object
# linked against the shared engine, framework and app libraries (so it sees
# the shell's process-wide services) and exporting only its module entry.
#
# The game is built for each version of VELA_GAME_VERSIONS; the modules of a
# version are gathered as the resource tool packs them:
#   <build>/HotDlls/<version>/<Assembly>.dll.bytes
# A module that does not change between versions is built once and gathered
# into every version.
set(VELA_GAME_VERSIONS 1.0.0 1.0.1)
set(VELA_HOT_DLLS_DIR ${CMAKE_BINARY_DIR}/HotDlls CACHE INTERNAL "Folder of the game's modules, one folder per game version")

# vela_game_module_settings(<target>): how a module library is linked and
# which symbols it shows; also used for the tests' own modules, so that they
# are built exactly as the game's are.
function(vela_game_module_settings target)
  target_link_libraries(${target} PRIVATE app framework engine)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# vela_game_module(<target> ASSEMBLY <name> SOURCES <file>... [VERSIONS <version>...])
# VERSIONS: the game versions this build of the module belongs to (default:
# all of them). Sets the global property VELA_GAME_MODULE_TARGETS.
function(vela_game_module target)
  cmake_parse_arguments(ARG "" "ASSEMBLY" "SOURCES;VERSIONS" ${ARGN})
  if(NOT ARG_VERSIONS)
    set(ARG_VERSIONS ${VELA_GAME_VERSIONS})
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  vela_game_module_settings(${target})
  foreach(version ${ARG_VERSIONS})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VELA_HOT_DLLS_DIR}/${version}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}>
              ${VELA_HOT_DLLS_DIR}/${version}/${ARG_ASSEMBLY}.dll.bytes
      VERBATIM)
  endforeach()
  set_property(GLOBAL APPEND PROPERTY VELA_GAME_MODULE_TARGETS ${target})
endfunction()
