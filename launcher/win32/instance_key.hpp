// One running program per engine profile on Windows. A start names a kernel object in the
// session's namespace after its profile folder; a later start on the same profile finds
// the object taken and asks the running window, by a registered window message, to show
// itself. Pure parts here, so that they are checked on any system.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tallimore::win32 {

// The window class of the program's window, which a later start looks for.
inline constexpr wchar_t windowClassName[] = L"TallimoreWindow";
// The registered message that asks a window to show itself; wParam carries the profile's
// key, and a window of that profile answers showWindowAnswer.
inline constexpr wchar_t showWindowMessageName[] = L"Tallimore.ShowWindow";
inline constexpr std::intptr_t showWindowAnswer = 0x5A11;

// A key of the profile folder that two spellings of it share (Windows paths ignore the
// case of ASCII letters): 64-bit FNV-1a over its UTF-16 code units, A-Z taken as a-z.
constexpr std::uint64_t profileKey(std::wstring_view folder) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const wchar_t c : folder) {
    const auto unit = static_cast<std::uint64_t>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
    hash = (hash ^ (unit & 0xFFFF)) * 0x100000001b3u;
  }
  return hash;
}

// The name of the kernel object that marks the profile as taken, in the session's own
// namespace ("Local\"), so that other users' sessions have their own.
inline std::wstring instanceObjectName(std::uint64_t key) {
  static constexpr wchar_t hex[] = L"0123456789abcdef";
  std::wstring name = L"Local\\Tallimore-profile-";
  for (int shift = 60; shift >= 0; shift -= 4)
    name += hex[(key >> shift) & 0xF];
  return name;
}

} // namespace tallimore::win32
