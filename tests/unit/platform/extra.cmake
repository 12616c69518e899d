# Loadable modules that the code-loader tests read as bytes (their sources sit
# outside this folder so that they are not compiled into the test executable).
foreach(module GameModule NoEntryModule WrongAbiModule)
  set(target platform_test_${module})
  add_library(${target} MODULE ${PROJECT_SOURCE_DIR}/tests/modules/platform/${module}.cpp)
  target_link_libraries(${target} PRIVATE engine)
  add_dependencies(${exe} ${target})
  target_compile_definitions(${exe} PRIVATE VELA_TEST_${module}_PATH="$<TARGET_FILE:${target}>")
endforeach()
