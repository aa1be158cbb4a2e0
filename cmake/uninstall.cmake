# Removes every file an installation listed in its manifest, and then the folders those
# files leave empty, up to the installation's prefix:
#   [DESTDIR=<stage>] cmake -DMANIFEST=<build>/install_manifest.txt -P uninstall.cmake
# The manifest lists the paths without the DESTDIR an installation was staged under, so
# the same DESTDIR must be given again. The prefix is the folder all the listed files
# share (bin/ and share/ below it): it stays, and so does any folder that still holds
# something.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: no ${MANIFEST} (install first)")
endif()
file(STRINGS "${MANIFEST}" files)

# Whether `path` lies inside `folder` (and is not the folder itself).
function(is_inside path folder result)
  string(LENGTH "${folder}/" length)
  string(SUBSTRING "${path}" 0 ${length} start)
  if(start STREQUAL "${folder}/")
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The deepest folder that holds every listed file.
set(prefix "")
foreach(file IN LISTS files)
  if(prefix STREQUAL "")
    get_filename_component(prefix "${file}" DIRECTORY)
  endif()
  is_inside("${file}" "${prefix}" inside)
  while(NOT inside)
    get_filename_component(prefix "${prefix}" DIRECTORY)
    is_inside("${file}" "${prefix}" inside)
  endwhile()
endforeach()

set(folders "")
foreach(file IN LISTS files)
  set(file "$ENV{DESTDIR}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
  get_filename_component(folder "${file}" DIRECTORY)
  list(APPEND folders "${folder}")
endforeach()

# Each file's folder and the ones above it, while they are left empty.
list(REMOVE_DUPLICATES folders)
foreach(folder IN LISTS folders)
  is_inside("${folder}" "$ENV{DESTDIR}${prefix}" inside)
  while(inside AND IS_DIRECTORY "${folder}")
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(left)
      break()
    endif()
    message(STATUS "Removing the empty folder ${folder}")
    file(REMOVE_RECURSE "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
    is_inside("${folder}" "$ENV{DESTDIR}${prefix}" inside)
  endwhile()
endforeach()
