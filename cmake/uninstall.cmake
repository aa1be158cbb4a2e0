# Removes every file an installation listed in its manifest, and then those of the
# folders it made (scripts/install.sh lists them) that are left empty:
#   [DESTDIR=<stage>] cmake -DMANIFEST=<build>/install_manifest.txt \
#     [-DFOLDERS=<build>/install_folders.txt] -P uninstall.cmake
# Both lists hold the paths without the DESTDIR an installation was staged under, so the
# same DESTDIR must be given again. A folder that was there before the installation is
# not in the list, so it stays, empty or not; so does any folder that still holds something.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: no ${MANIFEST} (install first)")
endif()
file(STRINGS "${MANIFEST}" files)

foreach(file IN LISTS files)
  set(file "$ENV{DESTDIR}${file}")
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  endif()
endforeach()

if(NOT FOLDERS OR NOT EXISTS "${FOLDERS}")
  return()
endif()
# Deepest first, so that a folder's own made folders are gone before it is looked at.
file(STRINGS "${FOLDERS}" folders)
list(SORT folders ORDER DESCENDING)
foreach(folder IN LISTS folders)
  set(folder "$ENV{DESTDIR}${folder}")
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(NOT left)
      message(STATUS "Removing the empty folder ${folder}")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endif()
endforeach()
