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
// chooseXdgBase in core.hpp for the rules). On POSIX always a full path (the temporary
// folder at worst); on Windows it may be empty or relative when LocalAppData and the
// temporary folder give no full path, and writePage then refuses it.
std::string baseFolder();

// Whether the engine can open the page and keep its profile under these paths. A folder
// it cannot use would show a broken window or silently lose the stored rates.
bool engineCanUse(const AppPaths &paths);

// Writes `page` to paths.pageFile: the base folder is made with any missing parents,
// then the app and page folders (permission bits 755 asked); the page goes to a new file
// in the page folder (644 asked) that then replaces the page file, so a failed write
// leaves the old page as it was and a hard link is never written through. True only
// when every byte was written and the file is in place. Refused, with nothing written: a
// base folder that is not a full path; a page file that is read-only, a symbolic link
// (or on Windows a reparse point) or anything but a plain file; on POSIX also an app or
// page folder that is a symbolic link, belongs to another account or can be written by
// others (the base folder may be a temporary folder shared with other accounts), or a
// page file of another account.
bool writePage(const AppPaths &paths, std::string_view page);

// Makes the engine's profile folder (paths.userDataFolder) private to this account: on
// POSIX asked with permission bits 700, and refused when it is a symbolic link, another
// account's or writable by others (or on Windows a reparse point). Made by the launcher,
// not the engine, so that the engine's umask-bound folders never open the stored rates
// to other accounts.
bool makeProfileFolder(const AppPaths &paths);

} // namespace tallimore
