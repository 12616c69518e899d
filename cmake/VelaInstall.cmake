# What `cmake --install` (and `make install`) puts under the prefix:
#   lib/libvela_{engine,framework,app}.so.1   the shared libraries (versioned SONAMEs)
#   include/vela/{engine,framework,app}/      their public headers
#   bin/                                      the player and the tools
#   share/vela/package/                       the shell's built-in resources for app packages
#                                             (Resources/, with the metadata images in
#                                             Resources/AOTDlls/) and the template builder (tools/)
#   share/vela/nginx/                         serve-resources.sh and its nginx config template
#   share/vela/starter/                       a one-module game to start from (sdk/starter)
#   lib/cmake/Vela/                           the CMake package: Vela::engine, Vela::framework,
#                                             Vela::app and vela_game_module()
#   lib/pkgconfig/vela.pc                     the same for pkg-config
# Everything finds its libraries relative to itself, so the prefix can move.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

foreach(lib engine framework app)
  set_target_properties(${lib} PROPERTIES
    OUTPUT_NAME vela_${lib}
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    INSTALL_RPATH "$ORIGIN")
endforeach()
install(TARGETS engine framework app EXPORT VelaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vela)

foreach(dir engine framework app)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vela
    FILES_MATCHING PATTERN "*.h"
    PATTERN "player" EXCLUDE
    PATTERN "package" EXCLUDE)
endforeach()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/app/package/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vela/package
  PATTERN "__pycache__" EXCLUDE)
# The shell boots only with the metadata images of its own libraries among the built-in resources.
install(DIRECTORY ${VELA_AOT_IMAGES_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vela/package/Resources/AOTDlls
  FILES_MATCHING PATTERN "*.bytes")
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/serve-resources.sh DESTINATION ${CMAKE_INSTALL_DATADIR}/vela/nginx)
install(FILES ${PROJECT_SOURCE_DIR}/config/nginx/resource-server.conf DESTINATION ${CMAKE_INSTALL_DATADIR}/vela/nginx)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sdk/starter/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vela/starter
  PATTERN "build" EXCLUDE PATTERN "__pycache__" EXCLUDE)

set(VELA_INSTALLED_PROGRAMS player)
foreach(tool respack devserver bundlelist gameserver)
  if(TARGET ${tool})
    list(APPEND VELA_INSTALLED_PROGRAMS ${tool})
  endif()
endforeach()
set_target_properties(${VELA_INSTALLED_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
install(TARGETS ${VELA_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# What `make install` builds before it installs: the libraries and programs
# above, and none of the tests, benchmarks or the sample game.
add_custom_target(installed_programs)
add_dependencies(installed_programs engine framework app ${VELA_INSTALLED_PROGRAMS})

set(VELA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Vela)
install(EXPORT VelaTargets NAMESPACE Vela:: DESTINATION ${VELA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VelaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VelaConfig.cmake INSTALL_DESTINATION ${VELA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VelaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VelaConfig.cmake ${PROJECT_BINARY_DIR}/VelaConfigVersion.cmake
  ${PROJECT_SOURCE_DIR}/cmake/VelaGameModule.cmake DESTINATION ${VELA_CMAKE_DIR})

configure_file(${PROJECT_SOURCE_DIR}/cmake/vela.pc.in ${PROJECT_BINARY_DIR}/vela.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vela.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
