/*
 * Converts text between UTF-8 and UTF-16 through the Win32 calls, each way in two passes: the
 * first call only measures, the second fills a string of exactly that length. Empty, malformed or
 * oversized input all give an empty string, so a caller cannot tell them apart.
 */
#include "utf16.hpp"

#include <climits>

#include <windows.h>

namespace tallimore {

std::wstring toWide(std::string_view utf8) {
  // The Win32 calls take an int length and fail on zero, so both cases end before the cast.
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX))
    return {};
  const int bytes = static_cast<int>(utf8.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, nullptr, 0);
  if (length <= 0)
    return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), bytes, wide.data(), length);
  return wide;
}

std::string toUtf8(std::wstring_view wide) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX))
    return {};
  const int units = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), units,
                                           nullptr, 0, nullptr, nullptr);
  if (length <= 0)
    return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), units, utf8.data(), length,
                        nullptr, nullptr);
  return utf8;
}

} // namespace tallimore
