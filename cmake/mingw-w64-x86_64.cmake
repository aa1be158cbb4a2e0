# Cross-build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The win32 thread variant of the compiler is used on purpose: the program has one thread
# and needs no std::thread, and this variant brings no libwinpthread-1.dll dependency.
# Everything from the toolchain (libstdc++, libgcc) is linked statically, so the .exe
# needs nothing but DLLs that ship with Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALLIMORE_MINGW_TRIPLE x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${TALLIMORE_MINGW_TRIPLE}-gcc-win32 ${TALLIMORE_MINGW_TRIPLE}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TALLIMORE_MINGW_TRIPLE}-g++-win32
                                      ${TALLIMORE_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TALLIMORE_MINGW_TRIPLE}-windres REQUIRED)

# Find headers and libraries of the target only, programs of the build machine only.
set(CMAKE_FIND_ROOT_PATH /usr/${TALLIMORE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A self-contained file: the C++ runtime and libgcc are linked in, not loaded as DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
