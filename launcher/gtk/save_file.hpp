// Where a saved file goes on Linux: offered in the documents folder under the page's name
// made a plain file name, and written beside the chosen file first. Which downloads are
// the page's own, and the rest of the name's rules, are both programs' (save_name.hpp).
#pragma once

#include "save_name.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace tallimore {

namespace save_file {

inline bool isContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// Linux's file names, for save_name::safeName: path separators ("/", and "\" as Windows
// reads it) and control characters become "_"; dots go from the front too (a hidden
// file, or "..").
struct Names {
  static bool isRefused(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f || c == '/' || c == '\\';
  }
  static constexpr std::string_view trimmedInFront = " .";
  static bool isDeviceName(std::string_view) { return false; } // Linux keeps no such names
  // The longest length up to `length` (below `name`'s) that ends before a character,
  // never inside its UTF-8 bytes.
  static std::size_t wholeCut(std::string_view name, std::size_t length) {
    while (length > 0 && isContinuationByte(name[length]))
      --length;
    return length;
  }
};

} // namespace save_file

// `name` as a plain file name in the chosen folder: no path separators ("/", and "\" as
// Windows reads it) or control characters (each becomes "_"), no blanks at either end, no
// dots in front (a hidden file, or "..") or at the end, at most save_name::longestName
// bytes (the extension kept, never half a character); nothing left: "Tallimore file".
inline std::string safeSaveName(std::string_view name) {
  return save_name::safeName<save_file::Names>(name);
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
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "." : path.substr(0, slash);
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.size() > save_name::longestName)
    name = name.substr(0, save_file::Names::wholeCut(name, save_name::longestName));
  return std::string(folder) + "/." + std::string(name) + ".XXXXXX";
}

} // namespace tallimore
