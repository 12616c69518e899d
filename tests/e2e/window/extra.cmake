# The window's grabs are compared with the headless screenshots by cairo.
target_link_libraries(${exe} PRIVATE PkgConfig::CAIRO)
if(TARGET playerwindow)
  target_compile_definitions(${exe} PRIVATE VELA_PLAYER_WINDOW=1)
endif()
