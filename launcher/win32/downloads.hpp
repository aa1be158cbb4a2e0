// Where a saved file may go on Windows: under a name and path Windows takes as a plain
// file. Which downloads are the page's own, and the rest of the name's rules, are both
// programs' (save_name.hpp).
#pragma once

#include "save_name.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tallimore::win32 {

namespace downloads {

// Windows' file names, for save_name::safeName: path separators and the other characters
// Windows refuses become "_", only blanks go from the front, and a device name gets "_"
// in front.
struct Names {
  static bool isRefused(wchar_t c) {
    return c < 0x20 || c == 0x7f ||
           std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos;
  }
  static constexpr std::wstring_view trimmedInFront = L" ";
  // Device names that Windows keeps whatever extension follows them.
  static bool isDeviceName(std::wstring_view stem) {
    using namespace std::string_view_literals;
    using save_name::startsWithNoCase;
    while (!stem.empty() && stem.back() == L' ')
      stem.remove_suffix(1);
    static constexpr std::wstring_view names[] = {L"con", L"prn",    L"aux",
                                                  L"nul", L"conin$", L"conout$"};
    for (const std::wstring_view name : names)
      if (stem.size() == name.size() && startsWithNoCase(stem, name))
        return true;
    // COM0 to COM9 and LPT0 to LPT9, also with a superscript digit.
    if (stem.size() != 4 || !(startsWithNoCase(stem, L"com"sv) || startsWithNoCase(stem, L"lpt"sv)))
      return false;
    const wchar_t digit = stem[3];
    return (digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' ||
           digit == L'\u00b3';
  }
  // `length`, or one less where that would keep half of a character outside the first
  // plane (two UTF-16 code units).
  static std::size_t wholeCut(std::wstring_view name, std::size_t length) {
    return name[length - 1] >= 0xD800 && name[length - 1] <= 0xDBFF ? length - 1 : length;
  }
};

} // namespace downloads

// The last part of a path (after its last \ or /).
inline std::wstring_view fileNamePart(std::wstring_view path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

// `name` as a file name Windows takes as it is: no path separators or other characters
// it refuses (each becomes "_"), no blanks or dots at the end where Windows would drop
// them, no device name (CON, NUL, COM1...) in front ("_" is put before it), at most
// save_name::longestName code units (the extension kept); nothing left: "Tallimore file".
inline std::wstring safeFileName(std::wstring_view name) {
  return save_name::safeName<downloads::Names>(name);
}

// The extension of a file name without its dot ("json"), for a name typed without one:
// empty where there is none.
inline std::wstring_view extensionOf(std::wstring_view name) {
  const std::size_t dot = name.rfind(L'.');
  if (dot == std::wstring_view::npos || dot == 0 || dot + 1 == name.size())
    return {};
  const std::wstring_view extension = name.substr(dot + 1);
  return extension.find(L' ') == std::wstring_view::npos ? extension : std::wstring_view{};
}

// Whether the engine may write a saved file to `path`: a full path on a drive (C:\...) or
// a share (\\server\share\...), with no "." or ".." parts, ending in a name that
// safeFileName leaves as it is. Device paths (\\?\, \\.\) and relative ones are not
// files the user chose.
inline bool isPlainFilePath(std::wstring_view path) {
  using save_name::lower;
  std::wstring_view rest;
  std::size_t leastParts = 1; // a name on the drive; on a share: server, share and name
  if (path.size() >= 3 && lower(path[0]) >= L'a' && lower(path[0]) <= L'z' && path[1] == L':' &&
      path[2] == L'\\') {
    rest = path.substr(3);
  } else if (path.size() > 2 && path.substr(0, 2) == L"\\\\" && path[2] != L'?' &&
             path[2] != L'.' && path[2] != L'\\') {
    rest = path.substr(2);
    leastParts = 3;
  } else {
    return false;
  }
  if (rest.find(L'/') != std::wstring_view::npos)
    return false;
  std::size_t parts = 0;
  for (std::size_t start = 0; start <= rest.size(); ++parts) {
    const std::size_t end = std::min(rest.find(L'\\', start), rest.size());
    const std::wstring_view part = rest.substr(start, end - start);
    if (part.empty() || part == L"." || part == L"..")
      return false;
    start = end + 1;
  }
  if (parts < leastParts)
    return false;
  const std::wstring_view name = fileNamePart(rest);
  return safeFileName(name) == name;
}

} // namespace tallimore::win32
