// Whether a URL the engine is about to load is the page's own. The engine may write the
// URL it was given in its own canonical form, and Windows paths ignore case.
#pragma once

#include <string>
#include <string_view>

namespace tallimore::win32 {

// A file URL in a form that two spellings of one Windows path share: escapes decoded (to
// their byte values) and ASCII letters in lower case.
inline std::wstring comparableUrl(std::wstring_view url) {
  const auto hexDigit = [](wchar_t c) -> int {
    if (c >= L'0' && c <= L'9')
      return c - L'0';
    if (c >= L'a' && c <= L'f')
      return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
      return c - L'A' + 10;
    return -1;
  };
  std::wstring out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    wchar_t c = url[i];
    if (c == L'%' && i + 2 < url.size() && hexDigit(url[i + 1]) >= 0 && hexDigit(url[i + 2]) >= 0) {
      c = static_cast<wchar_t>(hexDigit(url[i + 1]) * 16 + hexDigit(url[i + 2]));
      i += 2;
    }
    out += c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  }
  return out;
}

// Whether `url` names the page at `pageUrl` (none yet: nothing is the page's).
inline bool isOwnUrl(std::wstring_view url, std::wstring_view pageUrl) {
  return !pageUrl.empty() && comparableUrl(url) == comparableUrl(pageUrl);
}

} // namespace tallimore::win32
