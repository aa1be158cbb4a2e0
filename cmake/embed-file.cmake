# Turns a file into a C++ source that returns its bytes as a std::string_view.
# Run as a script at build time:
#   cmake -DINPUT=<file> -DOUTPUT=<file.cpp> -DFUNCTION=<ns::name> -P embed-file.cmake
# FUNCTION may be qualified ("tallimore::embeddedPage"); the source defines
# `std::string_view FUNCTION()` returning exactly the file's bytes.
foreach(var INPUT OUTPUT FUNCTION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed-file.cmake: ${var} is not set")
  endif()
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/byte-list.cmake)
byte_list("${INPUT}" bytes size)

if(FUNCTION MATCHES "^(.*)::([A-Za-z_][A-Za-z0-9_]*)$")
  set(namespace "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
else()
  set(namespace "")
  set(name "${FUNCTION}")
endif()

get_filename_component(input_name "${INPUT}" NAME)
set(text "// Generated from ${input_name} by embed-file.cmake at build time. Do not edit.\n")
string(APPEND text "#include <string_view>\n\n")
if(namespace)
  string(APPEND text "namespace ${namespace} {\n")
endif()
# A terminating zero keeps the array non-empty.
string(APPEND text "namespace {\nconst unsigned char data[] = {\n    ${bytes}0x00};\n} // namespace\n\n"
                   "std::string_view ${name}() {\n"
                   "  return {reinterpret_cast<const char *>(data), ${size}u};\n}\n")
if(namespace)
  string(APPEND text "} // namespace ${namespace}\n")
endif()

file(WRITE "${OUTPUT}" "${text}")
