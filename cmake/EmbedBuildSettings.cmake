# Turns the build settings file into a C++ source, so that the built program
# carries its keys and reads no settings file at run time. Runs at configure
# time (included with VELA_SETTINGS_FILE and VELA_SETTINGS_SOURCE set) or alone:
#   cmake -DVELA_SETTINGS_FILE=settings.json -DVELA_SETTINGS_SOURCE=out.cpp -P EmbedBuildSettings.cmake
# Every problem stops with one line naming the file and the field, never a value.
# Only the four public fields go in: a private signing key never enters a build.

function(vela_settings_fail why)
  message(FATAL_ERROR "build settings ${VELA_SETTINGS_FILE}: ${why}")
endfunction()

if(NOT EXISTS "${VELA_SETTINGS_FILE}" OR IS_DIRECTORY "${VELA_SETTINGS_FILE}")
  vela_settings_fail("the file is missing (set VELA_BUILD_SETTINGS_FILE to the settings of this build)")
endif()
file(READ "${VELA_SETTINGS_FILE}" vela_settings_text)
string(JSON vela_settings_type ERROR_VARIABLE vela_settings_error TYPE "${vela_settings_text}")
if(vela_settings_error OR NOT vela_settings_type STREQUAL "OBJECT")
  vela_settings_fail("not a JSON object")
endif()
string(JSON vela_settings_count LENGTH "${vela_settings_text}")
if(vela_settings_count GREATER 0)
  math(EXPR vela_settings_last "${vela_settings_count} - 1")
  foreach(i RANGE ${vela_settings_last})
    string(JSON vela_member MEMBER "${vela_settings_text}" ${i})
    string(TOLOWER "${vela_member}" vela_member_lower)
    if(vela_member_lower MATCHES "private|secret")
      vela_settings_fail("\"${vela_member}\" looks like a private key, which must never enter a build")
    endif()
  endforeach()
endif()

set(vela_settings_json "{")
set(vela_settings_sep "")
foreach(field aesKey aesIV attributionApiKey hotCodeSigningPublicKey)
  string(JSON vela_value_type ERROR_VARIABLE vela_settings_error TYPE "${vela_settings_text}" ${field})
  if(vela_settings_error OR NOT vela_value_type STREQUAL "STRING")
    vela_settings_fail("\"${field}\" is missing or not a text")
  endif()
  string(JSON vela_value GET "${vela_settings_text}" ${field})
  if(field MATCHES "^aes")
    if(NOT vela_value MATCHES "^[A-Za-z0-9+/]+=*$")
      vela_settings_fail("\"${field}\" is not Base64")
    endif()
  elseif(field STREQUAL "hotCodeSigningPublicKey")
    string(LENGTH "${vela_value}" vela_value_length)
    if(NOT vela_value MATCHES "^[0-9a-fA-F]*$" OR NOT (vela_value_length EQUAL 64 OR vela_value_length EQUAL 0))
      vela_settings_fail("\"${field}\" is not 64 hexadecimal digits")
    endif()
  elseif(NOT vela_value MATCHES "^[A-Za-z0-9._:-]*$")
    vela_settings_fail("\"${field}\" holds other characters than letters, digits and . _ : -")
  endif()
  string(APPEND vela_settings_json "${vela_settings_sep}\"${field}\": \"${vela_value}\"")
  set(vela_settings_sep ", ")
endforeach()
string(APPEND vela_settings_json "}")

set(vela_settings_source
"// Generated from the build settings file by cmake/EmbedBuildSettings.cmake; do not edit.
namespace vela::detail {
extern const char* const kEmbeddedBuildSettings;
const char* const kEmbeddedBuildSettings = R\"vela_settings(${vela_settings_json})vela_settings\";
} // namespace vela::detail
")
# Rewritten only when it changes, so that a reconfigure does not rebuild the framework.
if(EXISTS "${VELA_SETTINGS_SOURCE}")
  file(READ "${VELA_SETTINGS_SOURCE}" vela_settings_old)
endif()
if(NOT vela_settings_old STREQUAL vela_settings_source)
  file(WRITE "${VELA_SETTINGS_SOURCE}" "${vela_settings_source}")
endif()
