# Writes a C++ source holding PNG files as byte arrays, for the window icon:
#   cmake -DOUTPUT=<file.cpp> -DINPUTS="<size>=<png>;..." -P embed-icons.cmake
# Each array is followed by its size in pixels, so the host can hand GTK the full list.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/byte-list.cmake)

set(body "")
set(table "")
set(count 0)
foreach(entry IN LISTS INPUTS)
  string(REGEX MATCH "^([0-9]+)=(.+)$" ok "${entry}")
  if(NOT ok)
    message(FATAL_ERROR "bad icon entry: ${entry}")
  endif()
  set(px "${CMAKE_MATCH_1}")
  set(file "${CMAKE_MATCH_2}")
  byte_list("${file}" hex bytes)
  string(APPEND body "const unsigned char png${px}[${bytes}] = {\n    ${hex}\n};\n")
  string(APPEND table "    {png${px}, sizeof png${px}, ${px}},\n")
  math(EXPR count "${count} + 1")
endforeach()
file(CONFIGURE OUTPUT "${OUTPUT}" @ONLY CONTENT [=[
// Generated at build time from the icon PNG files; do not edit.
#include "icons.hpp"

namespace tallimore {
namespace {
@body@} // namespace

std::span<const EmbeddedIcon> embeddedIcons() {
  static constexpr EmbeddedIcon icons[@count@] = {
@table@  };
  return icons;
}
} // namespace tallimore
]=])
