// What differs by operating system outside the window host. Each platform has its own
// source file (platform_posix.cpp, platform_win32.cpp); the build compiles one of them.
#pragma once

#include "core.hpp"

#include <string>
#include <string_view>

namespace tallimore {

// How this system spells paths.
extern const PathStyle nativePathStyle;

// The base folder B, looked up in the environment (see chooseWindowsBase and
// chooseXdgBase in core.hpp for the rules). Empty when no full path can be found.
std::string baseFolder();

// Whether the engine can open the page and keep its profile under these paths. A folder
// it cannot use would show a broken window or silently lose the stored rates.
bool engineCanUse(const AppPaths &paths);

// Writes `page` to paths.pageFile: the base folder is made with any missing parents,
// then the app and page folders (permission bits 755 asked), then the page file is
// created or truncated (644 asked). True only when every byte was written and the file
// closed cleanly. Refused, with nothing written: a base folder that is not a full path;
// a symbolic link (or on Windows a reparse point) or anything but a plain file standing
// where the page file should be; on POSIX also an app or page folder that is a symbolic
// link, belongs to another account or can be written by others (the base folder may be
// a temporary folder shared with other accounts).
bool writePage(const AppPaths &paths, std::string_view page);

} // namespace tallimore
