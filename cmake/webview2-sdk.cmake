# Microsoft's WebView2 SDK, the NuGet package Microsoft.Web.WebView2 at one pinned version,
# fetched at configure time into the build folder (never into the source tree) and checked
# against its SHA-256. Defines the interface target tallimore_webview2 (the official
# WebView2.h) and sets TALLIMORE_WEBVIEW2_SDK to the package's build/native folder, which
# also holds x64/WebView2Loader.dll.
#
# The package comes from the first NuGet source that `dotnet` is set up with, or from the
# NuGet service index in TALLIMORE_NUGET_SOURCE. A build that already has the package
# unpacked passes its build/native folder in TALLIMORE_WEBVIEW2_SDK instead.
#
# Where no NuGet source can be named at all, the build stops with that reason; an
# includer that can do without the SDK (the test tree) sets TALLIMORE_WEBVIEW2_OPTIONAL
# first and then finds the same reason in TALLIMORE_WEBVIEW2_MISSING instead.
set(TALLIMORE_WEBVIEW2_VERSION 1.0.3719.77)
set(TALLIMORE_WEBVIEW2_SHA256 2f6be3a10a1a8d6d1fde986af4131dab344f8181fffe75590824e0f4b037ed73)
set(TALLIMORE_NUGET_SOURCE "" CACHE STRING "NuGet service index (empty: dotnet's first source)")
set(TALLIMORE_WEBVIEW2_SDK "" CACHE PATH "Unpacked Microsoft.Web.WebView2, its build/native folder")

function(tallimore_webview2_fail what)
  message(FATAL_ERROR "Could not get the NuGet package Microsoft.Web.WebView2 "
                      "${TALLIMORE_WEBVIEW2_VERSION}: ${what}")
endfunction()

# No NuGet source to be had: fatal, unless the includer can do without the SDK.
function(tallimore_no_nuget_source what)
  if(TALLIMORE_WEBVIEW2_OPTIONAL)
    set_property(GLOBAL PROPERTY tallimore_webview2_missing
                 "Could not get the NuGet package Microsoft.Web.WebView2 ${TALLIMORE_WEBVIEW2_VERSION}: ${what}")
  else()
    tallimore_webview2_fail("${what}")
  endif()
endfunction()

# The NuGet source: the given service index, else the first enabled source of dotnet's;
# empty when there is none.
function(tallimore_nuget_source out)
  set(${out} "" PARENT_SCOPE)
  if(TALLIMORE_NUGET_SOURCE)
    set(${out} ${TALLIMORE_NUGET_SOURCE} PARENT_SCOPE)
    return()
  endif()
  find_program(TALLIMORE_DOTNET dotnet)
  if(NOT TALLIMORE_DOTNET)
    tallimore_no_nuget_source("no dotnet to name a NuGet source; set TALLIMORE_NUGET_SOURCE")
    return()
  endif()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DOTNET_NOLOGO=1 DOTNET_CLI_TELEMETRY_OPTOUT=1
            ${TALLIMORE_DOTNET} nuget list source --format short
    OUTPUT_VARIABLE sources RESULT_VARIABLE failed)
  # One line per source: "E <url>" for an enabled one.
  if(failed OR NOT sources MATCHES "(^|\n)E +([^\n ]+)")
    tallimore_no_nuget_source("dotnet names no enabled NuGet source; set TALLIMORE_NUGET_SOURCE")
    return()
  endif()
  set(${out} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

# The package's download address, from the source's service index (PackageBaseAddress);
# empty when there is no NuGet source.
function(tallimore_webview2_url out)
  set(${out} "" PARENT_SCOPE)
  tallimore_nuget_source(source)
  if(NOT source)
    return()
  endif()
  set(index ${CMAKE_BINARY_DIR}/webview2-sdk/service-index.json)
  file(DOWNLOAD ${source} ${index} STATUS status TIMEOUT 60)
  list(GET status 0 code)
  if(code)
    tallimore_webview2_fail("the NuGet source ${source} cannot be reached (${status})")
  endif()
  file(READ ${index} json)
  string(JSON count ERROR_VARIABLE error LENGTH "${json}" resources)
  if(error)
    tallimore_webview2_fail("${source} is no NuGet service index")
  endif()
  # A resource without "@type" or "@id" is passed over, as is an empty list, so that the
  # message below names the package rather than CMake naming a JSON key.
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last})
    if(i GREATER last)
      break() # an empty list: RANGE 0 -1 counts down through 0 and -1
    endif()
    string(JSON type ERROR_VARIABLE error GET "${json}" resources ${i} "@type")
    string(JSON base ERROR_VARIABLE missing GET "${json}" resources ${i} "@id")
    if(NOT error AND NOT missing AND type STREQUAL "PackageBaseAddress/3.0.0")
      if(NOT base MATCHES "/$")
        string(APPEND base "/")
      endif()
      set(name microsoft.web.webview2)
      set(${out} "${base}${name}/${TALLIMORE_WEBVIEW2_VERSION}/${name}.${TALLIMORE_WEBVIEW2_VERSION}.nupkg"
          PARENT_SCOPE)
      return()
    endif()
  endforeach()
  tallimore_webview2_fail("${source} offers no package downloads (PackageBaseAddress)")
endfunction()

get_property(TALLIMORE_WEBVIEW2_MISSING GLOBAL PROPERTY tallimore_webview2_missing)
if(NOT TALLIMORE_WEBVIEW2_SDK)
  set(folder ${CMAKE_BINARY_DIR}/webview2-sdk/${TALLIMORE_WEBVIEW2_VERSION})
  if(NOT EXISTS ${folder}/unpacked)
    tallimore_webview2_url(url)
    get_property(TALLIMORE_WEBVIEW2_MISSING GLOBAL PROPERTY tallimore_webview2_missing)
    if(TALLIMORE_WEBVIEW2_MISSING)
      return() # the includer goes on without the SDK
    endif()
    set(package ${CMAKE_BINARY_DIR}/webview2-sdk/microsoft.web.webview2.nupkg)
    message(STATUS "Fetching Microsoft.Web.WebView2 ${TALLIMORE_WEBVIEW2_VERSION}")
    file(DOWNLOAD ${url} ${package} STATUS status TIMEOUT 300
         EXPECTED_HASH SHA256=${TALLIMORE_WEBVIEW2_SHA256})
    list(GET status 0 code)
    if(code)
      file(REMOVE ${package})
      tallimore_webview2_fail("${url}: ${status}")
    endif()
    file(REMOVE_RECURSE ${folder})
    file(ARCHIVE_EXTRACT INPUT ${package} DESTINATION ${folder}
         PATTERNS build/native/include build/native/x64/WebView2Loader.dll)
    file(REMOVE ${package})
    file(TOUCH ${folder}/unpacked)
  endif()
  set(TALLIMORE_WEBVIEW2_SDK ${folder}/build/native)
endif()
if(NOT EXISTS ${TALLIMORE_WEBVIEW2_SDK}/include/WebView2.h)
  tallimore_webview2_fail("no include/WebView2.h in ${TALLIMORE_WEBVIEW2_SDK}")
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND NOT TARGET tallimore_webview2)
  # The header includes "EventToken.h"; mingw-w64 names it eventtoken.h, and only Windows
  # file systems ignore the case.
  set(shim ${CMAKE_BINARY_DIR}/webview2-shim)
  file(CONFIGURE OUTPUT ${shim}/EventToken.h CONTENT "#include <eventtoken.h>\n")
  add_library(tallimore_webview2 INTERFACE)
  target_include_directories(tallimore_webview2 SYSTEM
                             INTERFACE ${TALLIMORE_WEBVIEW2_SDK}/include ${shim})
endif()
