# Helpers that keep the per-folder CMake files short: every library globs its
# own sources, so adding a file never means editing a shared list.

# vela_glob_sources(<out-var> <dir>): all .cpp files under <dir>, recursively.
function(vela_glob_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()
