# Cross-builds tallimore.exe and the stand-in engine with the project's mingw-w64 toolchain
# file, warnings fatal, into BINARY/program and BINARY/standin (run by ctest).
#   cmake -DSOURCE=<project> -DBINARY=<folder> -DGENERATOR=<generator> -P cross-build.cmake
set(toolchain ${SOURCE}/cmake/mingw-w64-x86_64.cmake)
foreach(part program standin)
  if(part STREQUAL program)
    set(source ${SOURCE})
    set(options -DTALLIMORE_WERROR=ON)
  else()
    set(source ${SOURCE}/tests/windows/standin)
    set(options)
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${source} -B ${BINARY}/${part} -G ${GENERATOR}
            -DCMAKE_TOOLCHAIN_FILE=${toolchain} -DCMAKE_BUILD_TYPE=MinSizeRel ${options}
    COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY}/${part} --parallel 2
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
