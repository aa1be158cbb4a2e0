# cmake/webview2-sdk.cmake where no NuGet source can be named (here a dotnet that lists
# none): with OPTIONAL (the test tree) it reports the reason and lets the includer go on;
# without (`make windows`) the same reason stops the build. Run with -P and -DOPTIONAL=ON
# or OFF from an empty folder.
set(TALLIMORE_DOTNET true)
set(TALLIMORE_NUGET_SOURCE "")
set(TALLIMORE_WEBVIEW2_OPTIONAL ${OPTIONAL})
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/webview2-sdk.cmake)
message(STATUS "went on: ${TALLIMORE_WEBVIEW2_MISSING}")
