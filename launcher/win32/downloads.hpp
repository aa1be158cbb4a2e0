// Which downloads the engine may start, and where a saved one may go: only files the page
// made itself (its backup and its spreadsheet), under a name and path Windows takes as a
// plain file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tallimore::win32 {

namespace downloads {

inline wchar_t lower(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

inline bool startsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i]))
      return false;
  return true;
}

// The origin of `url` as the engine writes it in front of a blob's id: the scheme and
// host ("file://" for a file on this PC).
inline std::wstring_view originOf(std::wstring_view url) {
  const std::size_t scheme = url.find(L"://");
  if (scheme == std::wstring_view::npos)
    return {};
  const std::size_t path = url.find(L'/', scheme + 3);
  return url.substr(0, path == std::wstring_view::npos ? url.size() : path);
}

// A blob's id as the engine makes them: hex digits and dashes, nothing else.
inline bool isBlobId(std::wstring_view id) {
  if (id.empty())
    return false;
  for (const wchar_t c : id) {
    const wchar_t l = lower(c);
    if (!((l >= L'0' && l <= L'9') || (l >= L'a' && l <= L'f') || l == L'-'))
      return false;
  }
  return true;
}

// Device names that Windows keeps whatever extension follows them.
inline bool isReservedStem(std::wstring_view stem) {
  while (!stem.empty() && stem.back() == L' ')
    stem.remove_suffix(1);
  static constexpr std::wstring_view names[] = {L"con", L"prn",    L"aux",
                                                L"nul", L"conin$", L"conout$"};
  for (const std::wstring_view name : names)
    if (stem.size() == name.size() && startsWithNoCase(stem, name))
      return true;
  // COM0 to COM9 and LPT0 to LPT9, also with a superscript digit.
  if (stem.size() != 4 || !(startsWithNoCase(stem, L"com") || startsWithNoCase(stem, L"lpt")))
    return false;
  const wchar_t digit = stem[3];
  return (digit >= L'0' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' ||
         digit == L'\u00b3';
}

inline bool isForbiddenInName(wchar_t c) {
  return c < 0x20 || c == 0x7f ||
         std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos;
}

} // namespace downloads

// The name a saved file gets where the page suggests none that Windows can take.
inline constexpr wchar_t defaultDownloadName[] = L"Tallimore file";
// The longest name offered, in UTF-16 code units, well inside Windows' 255.
inline constexpr std::size_t longestDownloadName = 200;

// Whether the engine's download of `uri` is one of the page's own files: a blob that the
// page at `pageUrl` made (Chromium writes a file page's origin as "null", or as the file
// URL's origin), or a data: URI. Anything else would fetch a file from elsewhere.
inline bool isOwnDownload(std::wstring_view uri, std::wstring_view pageUrl) {
  using namespace downloads;
  if (pageUrl.empty())
    return false;
  if (startsWithNoCase(uri, L"data:"))
    return true;
  if (!startsWithNoCase(uri, L"blob:"))
    return false;
  const std::wstring_view rest = uri.substr(5);
  const std::wstring_view origin = originOf(pageUrl);
  const auto blobOf = [&](std::wstring_view blobOrigin) {
    return !blobOrigin.empty() && startsWithNoCase(rest, blobOrigin) &&
           rest.size() > blobOrigin.size() && rest[blobOrigin.size()] == L'/' &&
           isBlobId(rest.substr(blobOrigin.size() + 1));
  };
  return blobOf(origin) || (startsWithNoCase(pageUrl, L"file:") && blobOf(L"null"));
}

// The last part of a path (after its last \ or /).
inline std::wstring_view fileNamePart(std::wstring_view path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

// `name` as a file name Windows takes as it is: no path separators or other characters
// it refuses (each becomes "_"), no blanks or dots at the end where Windows would drop
// them, no device name (CON, NUL, COM1...) in front ("_" is put before it), at most
// longestDownloadName code units (the extension kept); nothing left: the default name.
inline std::wstring safeFileName(std::wstring_view name) {
  using namespace downloads;
  std::wstring safe;
  for (const wchar_t c : name)
    safe += isForbiddenInName(c) ? L'_' : c;
  const std::size_t first = safe.find_first_not_of(L' ');
  safe.erase(0, first == std::wstring::npos ? safe.size() : first);
  while (!safe.empty() && (safe.back() == L' ' || safe.back() == L'.'))
    safe.pop_back();
  if (safe.empty())
    return defaultDownloadName;
  if (isReservedStem(std::wstring_view(safe).substr(0, safe.find(L'.'))))
    safe.insert(0, 1, L'_');
  if (safe.size() > longestDownloadName) {
    const std::size_t dot = safe.rfind(L'.');
    const std::wstring extension =
        dot != std::wstring::npos && safe.size() - dot <= 16 ? safe.substr(dot) : L"";
    std::size_t keep = longestDownloadName - extension.size();
    if (safe[keep - 1] >= 0xD800 && safe[keep - 1] <= 0xDBFF)
      --keep; // never half a character
    safe = safe.substr(0, keep) + extension;
  }
  return safe;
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
  using namespace downloads;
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

// What the user is told when the engine could not write a saved file at `path`.
inline std::wstring saveFailedText(std::wstring_view path) {
  return L"The file could not be saved:\n" + std::wstring(path) +
         L"\n\nThe folder may not allow writing, or the disk may be full. Save it again, "
         L"to another folder.";
}

} // namespace tallimore::win32
