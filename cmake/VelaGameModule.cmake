# vela_game_module(<target> ASSEMBLY <name> SOURCES <file>...
#                  [OUTPUT_DIRECTORY <dir>] [VERSIONS <version>...])
#
# Builds one hot-loaded game module: a shared object linked to the shared
# engine, framework and app libraries (so that it sees the shell's
# process-wide services), exporting only its module entry. The same function
# serves this source tree (the sample game, the tests' modules) and a game
# project built against an installed Vela (find_package(Vela)): both link
# Vela::app, Vela::framework and Vela::engine.
#
# The module is written as <dir>/<name>.dll.bytes (default dir: the build's
# HotDlls folder), the form respack packs from an authoring tree's
# RawFiles/HotDlls. With VERSIONS, for a game built for several versions at
# once, it is gathered instead as <dir>/<version>/<name>.dll.bytes for each
# version it belongs to, so that builds of one assembly for different
# versions stand side by side. Sign it with `respack build --signing-key` as
# docs/resource-pipeline.md shows.
function(vela_game_module target)
  cmake_parse_arguments(ARG "" "ASSEMBLY;OUTPUT_DIRECTORY" "SOURCES;VERSIONS" ${ARGN})
  if(NOT ARG_ASSEMBLY OR NOT ARG_SOURCES)
    message(FATAL_ERROR "vela_game_module(${target}): ASSEMBLY and SOURCES are required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vela_game_module(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/HotDlls)
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE Vela::app Vela::framework Vela::engine)
  target_compile_features(${target} PRIVATE cxx_std_20)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(NOT ARG_VERSIONS)
    set_target_properties(${target} PROPERTIES
      PREFIX ""
      OUTPUT_NAME ${ARG_ASSEMBLY}
      SUFFIX ".dll.bytes"
      LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
    return()
  endif()
  foreach(version ${ARG_VERSIONS})
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_OUTPUT_DIRECTORY}/${version}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}>
              ${ARG_OUTPUT_DIRECTORY}/${version}/${ARG_ASSEMBLY}.dll.bytes
      VERBATIM)
  endforeach()
endfunction()
