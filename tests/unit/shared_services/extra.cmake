# A module built exactly as the game's modules are, read as bytes by the tests.
add_library(shared_services_test_module MODULE ${PROJECT_SOURCE_DIR}/tests/modules/shared_services/ServicesModule.cpp)
vela_game_module_settings(shared_services_test_module)
add_dependencies(${exe} shared_services_test_module)
target_compile_definitions(${exe} PRIVATE VELA_TEST_SERVICES_MODULE_PATH="$<TARGET_FILE:shared_services_test_module>")
