# A module built exactly as the game's modules are, read as bytes by the tests.
vela_game_module(shared_services_test_module ASSEMBLY Services
  SOURCES ${PROJECT_SOURCE_DIR}/tests/modules/shared_services/ServicesModule.cpp
  OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/modules)
add_dependencies(${exe} shared_services_test_module)
target_compile_definitions(${exe} PRIVATE VELA_TEST_SERVICES_MODULE_PATH="$<TARGET_FILE:shared_services_test_module>")
