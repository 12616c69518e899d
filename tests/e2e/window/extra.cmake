# The window's grabs are compared with the headless screenshots by cairo.
target_link_libraries(${exe} PRIVATE PkgConfig::CAIRO)
if(TARGET playerwindow)
  target_compile_definitions(${exe} PRIVATE VELA_PLAYER_WINDOW=1)
endif()
# Closing the window as a window manager asks it to (WM_DELETE_WINDOW), with Xlib.
pkg_check_modules(X11 QUIET IMPORTED_TARGET x11)
if(X11_FOUND)
  target_link_libraries(${exe} PRIVATE PkgConfig::X11)
  target_compile_definitions(${exe} PRIVATE VELA_TEST_XLIB=1)
endif()
