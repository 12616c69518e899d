# The game-module guide builds a module against the installed package, with
# the sanitizers of this build, as the install test does.
include(${CMAKE_CURRENT_LIST_DIR}/../install/extra.cmake)
