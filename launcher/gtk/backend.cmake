# Linux backend: GTK 3 + WebKitGTK 4.1 (placeholder until the real host lands).
add_library(tallimore_host STATIC ${CMAKE_CURRENT_LIST_DIR}/host_gtk.cpp)
target_include_directories(tallimore_host PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tallimore_host PRIVATE tallimore_warnings)
