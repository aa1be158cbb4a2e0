# Assembles the page: page/shell.html with the files that page/script-files.txt lists, in
# that order, joined into its one inline script. No bundler and no module loader: the
# shipped document is one self-contained file.
#   cmake -DOUT=<index.html> -P cmake/page.cmake
# As a script it writes OUT only when its bytes change; included, it gives
# tallimore_page_script_files(<var>), the list as absolute paths.
set(TALLIMORE_PAGE_DIR ${CMAKE_CURRENT_LIST_DIR}/../page)
get_filename_component(TALLIMORE_PAGE_DIR ${TALLIMORE_PAGE_DIR} ABSOLUTE)

function(tallimore_page_script_files var)
  file(STRINGS ${TALLIMORE_PAGE_DIR}/script-files.txt names REGEX "^[^#]")
  list(TRANSFORM names STRIP)
  list(FILTER names EXCLUDE REGEX "^$")
  list(TRANSFORM names PREPEND ${TALLIMORE_PAGE_DIR}/)
  set(${var} ${names} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED OUT)
    message(FATAL_ERROR "page.cmake: OUT is not set")
  endif()
  tallimore_page_script_files(files)
  set(script "")
  foreach(file ${files})
    file(READ ${file} text)
    string(APPEND script "${text}\n")
  endforeach()
  file(READ ${TALLIMORE_PAGE_DIR}/shell.html shell)
  set(marker "// @script: the files of script-files.txt, in order\n")
  string(FIND "${shell}" "${marker}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.cmake: shell.html has no script marker")
  endif()
  string(REPLACE "${marker}" "${script}" page "${shell}")
  file(WRITE ${OUT}.new "${page}")
  configure_file(${OUT}.new ${OUT} COPYONLY)
  file(REMOVE ${OUT}.new)
endif()
