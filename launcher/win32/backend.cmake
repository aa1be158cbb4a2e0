# Windows backend: a Win32 window holding the WebView2 engine, reached without any file
# beside the executable (see engine.hpp). Included by launcher/CMakeLists.txt once the
# tallimore executable target exists.
enable_language(RC)

add_library(tallimore_host STATIC ${CMAKE_CURRENT_LIST_DIR}/host_win32.cpp
                                  ${CMAKE_CURRENT_LIST_DIR}/engine.cpp)
target_include_directories(tallimore_host PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
include(${PROJECT_SOURCE_DIR}/cmake/webview2-sdk.cmake)
target_link_libraries(tallimore_host PRIVATE tallimore_warnings tallimore_webview2
                                     PUBLIC ole32 user32 advapi32)
# Windows 7 and later: the API level the host is written against.
target_compile_definitions(tallimore_host PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN
                                                  _WIN32_WINNT=0x0601 NOMINMAX)

# A GUI program (no console window), one self-contained file: libstdc++ and libgcc are
# linked in, so only DLLs that come with Windows are imported.
set_target_properties(tallimore PROPERTIES WIN32_EXECUTABLE ON)
target_link_options(tallimore PRIVATE -static -static-libgcc -static-libstdc++
                    $<$<CONFIG:MinSizeRel,Release>:-s>)

# Icon group 1 from the seven PNG images. The resource script needs each image's byte
# count, written to a small header whenever an image changes.
set(tallimore_resources ${PROJECT_SOURCE_DIR}/resources)
set(tallimore_icon_sizes 16 24 32 48 64 128 256)
set(tallimore_icon_images)
foreach(size ${tallimore_icon_sizes})
  list(APPEND tallimore_icon_images ${tallimore_resources}/icon-${size}.png)
endforeach()
set(tallimore_icon_header ${CMAKE_CURRENT_BINARY_DIR}/generated/tallimore-icon-bytes.h)
add_custom_command(
  OUTPUT ${tallimore_icon_header}
  COMMAND ${CMAKE_COMMAND} -DFOLDER=${tallimore_resources} "-DSIZES=${tallimore_icon_sizes}"
          -DOUTPUT=${tallimore_icon_header} -P ${CMAKE_CURRENT_LIST_DIR}/icon-bytes.cmake
  DEPENDS ${tallimore_icon_images} ${CMAKE_CURRENT_LIST_DIR}/icon-bytes.cmake
  COMMENT "Measuring the icon images"
  VERBATIM)
set(tallimore_rc ${tallimore_resources}/tallimore.rc)
set_source_files_properties(
  ${tallimore_rc}
  PROPERTIES INCLUDE_DIRECTORIES "${tallimore_resources};${CMAKE_CURRENT_BINARY_DIR}/generated"
             OBJECT_DEPENDS "${tallimore_icon_header};${tallimore_icon_images}")
target_sources(tallimore PRIVATE ${tallimore_rc} ${tallimore_icon_header})
