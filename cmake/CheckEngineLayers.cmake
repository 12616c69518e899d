# Checks that the engine's layers see only what they name (engine/CMakeLists.txt):
# for every pair of layers, a probe that includes a header of the other layer
# is preprocessed with the compile command the build uses for a source of the
# first layer (from compile_commands.json). A header of a named layer, or of
# the layer itself, must be found; one of any other layer must not be. A
# second pass refuses engine sources that reach another folder by a relative
# path ("../"), which include paths cannot stop.
#
#   cmake -DTABLE=<build>/engine/EngineLayers.cmake -DCOMMANDS=<build>/compile_commands.json
#         -DSOURCE_DIR=<source> -DWORK_DIR=<dir> -P CheckEngineLayers.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var TABLE COMMANDS SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckEngineLayers: -D${var}= is required")
  endif()
endforeach()
include(${TABLE})
file(READ ${COMMANDS} commands)
string(JSON count LENGTH "${commands}")
file(MAKE_DIRECTORY ${WORK_DIR})

# One header of each layer: the first of its first folder, by name.
foreach(layer ${LAYERS})
  list(GET LAYER_${layer}_FOLDERS 0 folder)
  file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/engine/${folder}/*.h)
  list(SORT headers)
  list(GET headers 0 header_${layer})
endforeach()

# The compile command of one source of each layer, split into arguments, with
# the source, the object and the dependency file left out.
math(EXPR last "${count} - 1")
foreach(layer ${LAYERS})
  list(GET LAYER_${layer}_FOLDERS 0 folder)
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    string(FIND "${file}" "${SOURCE_DIR}/engine/${folder}/" at)
    if(at EQUAL 0 AND file MATCHES "\\.cpp$")
      string(JSON command GET "${commands}" ${i} command)
      string(JSON directory_${layer} GET "${commands}" ${i} directory)
      separate_arguments(args UNIX_COMMAND "${command}")
      set(kept "")
      set(skip FALSE)
      foreach(arg ${args})
        if(skip)
          set(skip FALSE)
        elseif(arg MATCHES "^-(o|c|MF|MT|MQ)$")
          set(skip TRUE)
        elseif(NOT arg MATCHES "^-(MD|MMD)$")
          list(APPEND kept "${arg}")
        endif()
      endforeach()
      set(command_${layer} "${kept}")
      break()
    endif()
  endforeach()
  if(NOT DEFINED command_${layer})
    message(FATAL_ERROR "CheckEngineLayers: no compile command for a source of engine/${folder} in ${COMMANDS}")
  endif()
endforeach()

set(failures "")
foreach(layer ${LAYERS})
  foreach(other ${LAYERS})
    set(header ${header_${other}})
    set(probe ${WORK_DIR}/${layer}_includes_${other}.cpp)
    file(WRITE ${probe} "#include \"${header}\"\n")
    execute_process(COMMAND ${command_${layer}} -E -o /dev/null ${probe}
      WORKING_DIRECTORY ${directory_${layer}}
      RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
    string(FIND "${err}" "${header}: No such file" missing)
    if(other STREQUAL layer OR other IN_LIST LAYER_${layer}_LAYERS)
      if(NOT missing EQUAL -1)
        list(APPEND failures "engine layer ${layer} cannot include ${header} of the layer ${other} it names")
      endif()
    elseif(missing EQUAL -1)
      list(APPEND failures "engine layer ${layer} can include ${header} of the layer ${other}, which it does not name")
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE sources ${SOURCE_DIR}/engine/*.h ${SOURCE_DIR}/engine/*.cpp)
foreach(source ${sources})
  file(STRINGS ${source} escapes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]*\\.\\./")
  if(escapes)
    file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
    list(APPEND failures "${shown} includes by a relative path: ${escapes}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "engine layers:\n  ${text}")
endif()
list(LENGTH LAYERS n)
message(STATUS "engine layers: ${n} layers, each sees only itself and the layers it names")
