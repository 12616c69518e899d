# The window's pieces come from the player's window library, built where SDL2 is.
if(TARGET playerwindow)
  target_link_libraries(${exe} PRIVATE playerwindow)
  target_compile_definitions(${exe} PRIVATE VELA_PLAYER_WINDOW=1)
endif()
