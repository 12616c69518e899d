# vela_game_module(<target> ASSEMBLY <name> SOURCES <file>... [OUTPUT_DIRECTORY <dir>])
#
# Builds one hot-loaded game module against an installed Vela: a shared object
# linked to the shared engine, framework and app libraries (so that it sees the
# shell's process-wide services), exporting only its module entry, written as
# <dir>/<name>.dll.bytes (default dir: the build's HotDlls folder), the form
# respack packs from an authoring tree's RawFiles/HotDlls. Sign it with
# `respack build --signing-key` as docs/resource-pipeline.md shows.
function(vela_game_module target)
  cmake_parse_arguments(ARG "" "ASSEMBLY;OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  if(NOT ARG_ASSEMBLY OR NOT ARG_SOURCES)
    message(FATAL_ERROR "vela_game_module(${target}): ASSEMBLY and SOURCES are required")
  endif()
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/HotDlls)
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE Vela::app Vela::framework Vela::engine)
  target_compile_features(${target} PRIVATE cxx_std_20)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    PREFIX ""
    OUTPUT_NAME ${ARG_ASSEMBLY}
    SUFFIX ".dll.bytes"
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
endfunction()
