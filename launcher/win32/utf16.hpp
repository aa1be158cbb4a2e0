// UTF-8 (the launcher's text and paths) to UTF-16 (what the wide Win32 calls take), and
// back. Plain code over code units, so that it is checked on any system: on Windows a
// wchar_t is one UTF-16 code unit; elsewhere it holds one too.
#pragma once

#include "core.hpp"

#include <string>
#include <string_view>

namespace tallimore {

// Empty when the text is not valid UTF-8 (no such file can then be made, and every text
// the launcher shows is valid UTF-8).
inline std::wstring toWide(std::string_view utf8) {
  if (!isUtf8(utf8))
    return {};
  std::wstring wide;
  wide.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k)
      value = (value << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += length;
    if (value >= 0x10000) {
      value -= 0x10000;
      wide += static_cast<wchar_t>(0xD800 + (value >> 10));
      wide += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(value);
    }
  }
  return wide;
}

namespace utf16 {
inline void appendUtf8(std::string &utf8, char32_t value) {
  if (value < 0x80) {
    utf8 += static_cast<char>(value);
    return;
  }
  const int continuations = value < 0x800 ? 1 : value < 0x10000 ? 2 : 3;
  constexpr unsigned char leads[] = {0, 0xC0, 0xE0, 0xF0};
  utf8 += static_cast<char>(leads[continuations] | (value >> (6 * continuations)));
  for (int k = continuations - 1; k >= 0; --k)
    utf8 += static_cast<char>(0x80 | ((value >> (6 * k)) & 0x3F));
}
} // namespace utf16

// Empty when the text holds a lone surrogate (no full path then).
inline std::string toUtf8(std::wstring_view wide) {
  const auto unit = [&](std::size_t i) { return static_cast<char32_t>(wide[i]); };
  const auto isLow = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
  std::string utf8;
  utf8.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t value = unit(i);
    if (value >= 0xD800 && value <= 0xDBFF && i + 1 < wide.size() && isLow(unit(i + 1))) {
      value = 0x10000 + ((value - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
      ++i;
    } else if (value > 0xFFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return {}; // a lone surrogate, or no UTF-16 code unit at all
    }
    utf16::appendUtf8(utf8, value);
  }
  return utf8;
}

} // namespace tallimore
