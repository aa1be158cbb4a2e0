// Which downloads the engine may start, and where a saved one goes: only files the page
// made itself (its backup and its spreadsheet), offered in the documents folder under the
// page's name made a plain file name, and written beside the chosen file first.
#pragma once

#include "app_info.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace tallimore {

namespace save_file {

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower(text[i]) != lower(prefix[i]))
      return false;
  return true;
}

// A blob's id as the engine makes them: hex digits and dashes, nothing else.
inline bool isBlobId(std::string_view id) {
  if (id.empty())
    return false;
  for (const char c : id) {
    const char l = lower(c);
    if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || l == '-'))
      return false;
  }
  return true;
}

// The origin of `url` as the engine writes it in front of a blob's id: the scheme and
// host ("file://" for a file on this computer).
inline std::string_view originOf(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos)
    return {};
  const std::size_t path = url.find('/', scheme + 3);
  return url.substr(0, path == std::string_view::npos ? url.size() : path);
}

inline bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

} // namespace save_file

// The name a saved file gets where the page suggests none that can be a file name.
inline const std::string defaultSaveName = std::string(app_info::name) + " file";
// The longest name offered, in bytes: well inside the 255 of Linux file systems.
inline constexpr std::size_t longestSaveName = 200;

// Whether the engine's download of `uri` is one of the page's own files: a blob that the
// page at `pageUrl` made (WebKitGTK writes a file page's origin as "null"; the file URL's
// own origin, "file://", is taken too), or a data: URI. Anything else would fetch a file
// from elsewhere.
inline bool isOwnDownload(std::string_view uri, std::string_view pageUrl) {
  using namespace save_file;
  if (pageUrl.empty())
    return false;
  if (startsWithNoCase(uri, "data:"))
    return true;
  if (!startsWithNoCase(uri, "blob:"))
    return false;
  const std::string_view rest = uri.substr(5);
  const auto blobOf = [&](std::string_view blobOrigin) {
    return !blobOrigin.empty() && startsWithNoCase(rest, blobOrigin) &&
           rest.size() > blobOrigin.size() && rest[blobOrigin.size()] == '/' &&
           isBlobId(rest.substr(blobOrigin.size() + 1));
  };
  return blobOf(originOf(pageUrl)) || (startsWithNoCase(pageUrl, "file:") && blobOf("null"));
}

// `name` as a plain file name in the chosen folder: no path separators ("/", and "\" as
// Windows reads it) or control characters (each becomes "_"), no blanks at either end, no
// dots in front (a hidden file, or "..") or at the end, at most longestSaveName bytes (the
// extension kept, never half a character); nothing left: defaultSaveName.
inline std::string safeSaveName(std::string_view name) {
  using namespace save_file;
  std::string safe;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    safe += byte < 0x20 || byte == 0x7f || c == '/' || c == '\\' ? '_' : c;
  }
  safe.erase(0, std::min(safe.find_first_not_of(" ."), safe.size()));
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.'))
    safe.pop_back();
  if (safe.empty())
    return defaultSaveName;
  if (safe.size() > longestSaveName) {
    const std::size_t dot = safe.rfind('.');
    const std::string extension =
        dot != std::string::npos && safe.size() - dot <= 16 ? safe.substr(dot) : "";
    std::size_t keep = longestSaveName - extension.size();
    while (keep > 0 && isContinuationByte(safe[keep]))
      --keep;
    safe = safe.substr(0, keep) + extension;
  }
  return safe;
}

// The folder the save and print dialogs open in: the desktop's documents folder, or the
// home folder where the desktop names none.
inline std::string documentsFolder(const char *documents, const char *home) {
  return documents && *documents ? documents : home;
}

// The pattern (for mkstemp) of the new file that a save to `path` is written into before
// it replaces `path`: hidden, beside it, so that the replacing rename stays on one file
// system and a failed write never leaves half a file in place of the old one. A long name
// is cut so that the pattern is a name a file system takes too.
inline std::string partFilePattern(std::string_view path) {
  using namespace save_file;
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "." : path.substr(0, slash);
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() > longestSaveName) {
    std::size_t keep = longestSaveName;
    while (keep > 0 && isContinuationByte(name[keep]))
      --keep;
    name = name.substr(0, keep);
  }
  return std::string(folder) + "/." + std::string(name) + ".XXXXXX";
}

// What the user is told when a saved file could not be written at `path`.
inline std::string saveFailedText(std::string_view path) {
  return "The file could not be saved:\n" + std::string(path) +
         "\n\nThe folder may not allow writing, or the disk may be full. Save it again, to "
         "another folder.";
}

} // namespace tallimore
