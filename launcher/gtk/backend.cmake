# Linux backend: the web view host on GTK 3 + WebKitGTK 4.1.
#   tallimore_host_gtk  the host itself (objects), with the icon compiled in
#   tallimore_host      what the program links: the host with its hooks doing nothing
# The end-to-end tests link tallimore_host_gtk with hooks of their own.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WEBKITGTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1)

set(_tallimore_icon_inputs "")
set(_tallimore_icon_files "")
foreach(px 16 24 32 48 64 128 256)
  set(png ${PROJECT_SOURCE_DIR}/resources/icon-${px}.png)
  list(APPEND _tallimore_icon_inputs "${px}=${png}")
  list(APPEND _tallimore_icon_files ${png})
endforeach()
add_custom_command(
  OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/embedded_icons.cpp
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/embedded_icons.cpp
          "-DINPUTS=${_tallimore_icon_inputs}" -P ${CMAKE_CURRENT_LIST_DIR}/embed-icons.cmake
  DEPENDS ${_tallimore_icon_files} ${CMAKE_CURRENT_LIST_DIR}/embed-icons.cmake
          ${PROJECT_SOURCE_DIR}/cmake/byte-list.cmake
  COMMENT "Embedding the window icon"
  VERBATIM)

add_library(tallimore_host_gtk OBJECT
  ${CMAKE_CURRENT_LIST_DIR}/host_gtk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/own_session.cpp
  ${CMAKE_CURRENT_LIST_DIR}/single_instance.cpp
  ${CMAKE_CURRENT_LIST_DIR}/x11_time.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/embedded_icons.cpp)
target_include_directories(tallimore_host_gtk PUBLIC ${CMAKE_CURRENT_LIST_DIR}/.. ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(tallimore_host_gtk PUBLIC PkgConfig::WEBKITGTK PRIVATE tallimore_warnings)

add_library(tallimore_host STATIC ${CMAKE_CURRENT_LIST_DIR}/view_hooks_none.cpp)
target_link_libraries(tallimore_host PUBLIC tallimore_host_gtk PRIVATE tallimore_warnings)
