# Fails when a Windows source reads the environment (or the command line) through the C
# runtime. A program with a narrow main gets those values converted through the ANSI
# code page, so letters of many user names are lost; the wide Win32 calls
# (GetEnvironmentVariableW, GetTempPathW) see them as they are.
#
#   cmake -DSOURCE_DIR=<repository> -P crt-environment.cmake
#       checks launcher/platform_win32.cpp and everything in launcher/win32/
#   cmake -DFILES=<file> -DEXPECT_HITS=<n> -P crt-environment.cmake
#       checks the check: exactly n calls must be found in the file

set(forbidden
    getenv _wgetenv getenv_s _wgetenv_s _dupenv_s _wdupenv_s _putenv _wputenv _putenv_s
    _wputenv_s putenv setenv unsetenv environ _environ _wenviron __p__environ
    __p__wenviron __argv __wargv __p___argv __p___wargv _get_environ _get_wenviron)
list(JOIN forbidden "|" alternatives)
# A name on its own, not part of a longer identifier.
set(call_pattern "(^|[^A-Za-z0-9_])(${alternatives})([^A-Za-z0-9_]|$)")

if(NOT DEFINED FILES)
  file(GLOB FILES ${SOURCE_DIR}/launcher/platform_win32.cpp ${SOURCE_DIR}/launcher/win32/*)
  if(NOT FILES)
    message(FATAL_ERROR "no Windows sources found under ${SOURCE_DIR}/launcher")
  endif()
endif()

set(hits 0)
foreach(path IN LISTS FILES)
  file(STRINGS ${path} lines)
  set(number 0)
  set(in_block_comment FALSE)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    # Comments may name these calls; strings and code may not.
    if(in_block_comment)
      if(NOT line MATCHES "\\*/")
        continue()
      endif()
      string(REGEX REPLACE "^.*\\*/" "" line "${line}")
      set(in_block_comment FALSE)
    endif()
    string(REGEX REPLACE "/\\*.*\\*/" "" line "${line}")
    if(line MATCHES "/\\*")
      string(REGEX REPLACE "/\\*.*$" "" line "${line}")
      set(in_block_comment TRUE)
    endif()
    string(REGEX REPLACE "//.*$" "" line "${line}")
    if(line MATCHES "${call_pattern}")
      message(STATUS "${path}:${number}: reads the C runtime's environment: ${CMAKE_MATCH_2}")
      math(EXPR hits "${hits} + 1")
    endif()
  endforeach()
endforeach()

if(DEFINED EXPECT_HITS)
  if(NOT hits EQUAL EXPECT_HITS)
    message(FATAL_ERROR "found ${hits} C runtime environment calls, expected ${EXPECT_HITS}")
  endif()
elseif(hits GREATER 0)
  message(FATAL_ERROR "Windows sources read the C runtime's environment (${hits} places): "
                      "use GetEnvironmentVariableW / GetTempPathW")
endif()
