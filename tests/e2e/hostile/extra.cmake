# The probe is preloaded into the player, so it carries no sanitizer of its
# own (the tests preload the sanitizer runtime ahead of it).
add_library(player_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/PlayerProbe.c)
set_property(TARGET player_probe PROPERTY COMPILE_OPTIONS "")
set_property(TARGET player_probe PROPERTY LINK_OPTIONS "")
target_link_libraries(player_probe PRIVATE ${CMAKE_DL_LIBS})
add_dependencies(${exe} player_probe)
target_compile_definitions(${exe} PRIVATE VELA_PLAYER_PROBE="$<TARGET_FILE:player_probe>")
target_link_libraries(${exe} PRIVATE ZLIB::ZLIB)
