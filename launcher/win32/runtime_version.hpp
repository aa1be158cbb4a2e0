// Which installed WebView2 runtimes Microsoft's loader would start, judged by the name of
// the runtime's versioned folder.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tallimore::win32 {

// The oldest runtime Microsoft's loader starts (the first release of the stable SDK).
inline constexpr std::array<unsigned long, 4> oldestRuntime{86, 0, 616, 0};

// Whether the runtime folder `folder` (a path ending in a backslash or slash) is named for
// a version (four dot-separated numbers of at most nine digits) no older than
// oldestRuntime.
inline bool recentEnough(std::wstring_view folder) {
  if (folder.size() < 2)
    return false;
  const std::size_t slash = folder.find_last_of(L"\\/", folder.size() - 2);
  const std::size_t start = slash == std::wstring_view::npos ? 0 : slash + 1;
  const std::wstring_view name = folder.substr(start, folder.size() - 1 - start);
  std::array<unsigned long, 4> version{};
  std::size_t at = 0;
  for (std::size_t part = 0; part < version.size(); ++part) {
    const std::size_t digits = name.find_first_not_of(L"0123456789", at);
    const std::size_t end = digits == std::wstring_view::npos ? name.size() : digits;
    if (end == at || end - at > 9 ||
        (part < 3 ? end >= name.size() || name[end] != L'.' : end != name.size()))
      return false;
    unsigned long number = 0;
    for (std::size_t i = at; i < end; ++i)
      number = number * 10 + static_cast<unsigned long>(name[i] - L'0');
    version[part] = number;
    at = end + 1;
  }
  return version >= oldestRuntime;
}

} // namespace tallimore::win32
