// What differs by operating system outside the window host. Each platform has its own
// source file (platform_posix.cpp, platform_win32.cpp); the build compiles one of them.
#pragma once

#include <filesystem>
#include <string_view>

namespace tallimore {

// The base folder B, looked up in the environment (see chooseWindowsBase and
// chooseXdgBase in core.hpp for the rules).
std::filesystem::path baseFolder();

// Creates `folder` and any missing parents, asking for permission bits 755. Failures
// are not reported: they show up when a file is written inside.
void createFolders(const std::filesystem::path &folder);

// Writes `bytes` to `file`, created (permission bits 644 asked) or truncated. Fails,
// without following it, when a symbolic link or anything but a plain file stands at
// `file`. True only when every byte was written and the file closed cleanly.
bool writeFileNoFollow(const std::filesystem::path &file, std::string_view bytes);

} // namespace tallimore
