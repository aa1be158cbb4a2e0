# Removes every file an installation listed in its manifest:
#   [DESTDIR=<stage>] cmake -DMANIFEST=<build>/install_manifest.txt -P uninstall.cmake
# The manifest lists the paths without the DESTDIR an installation was staged under, so
# the same DESTDIR must be given again.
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
