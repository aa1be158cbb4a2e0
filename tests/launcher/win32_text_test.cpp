// Text the Windows program hands to the system: UTF-16 for the wide calls, and the name
// of the kernel object that keeps one program per profile.
#include "win32/instance_key.hpp"
#include "win32/utf16.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tallimore {
namespace {

// Checks the conversion between UTF-8 and UTF-16 in both directions, and the way from a profile
// folder through profileKey to the name built by instanceObjectName. Text that is malformed
// converts to an empty string, which is also the result for empty input.
TEST(Utf16, RoundTripsEveryLength) {
  const struct {
    const char *name;
    std::string utf8;
    // For U+1F600, less 0x10000 leaves 0xF600; its upper ten bits 0x3D and lower ten 0x200 give
    // 0xD83D and 0xDE00.
    std::wstring wide;
  } cases[] = {
      {"ASCII", "C:\\Users\\Ann", L"C:\\Users\\Ann"},
      {"two bytes", "Zo\xC3\xAB \xC5\x81", {L'Z', L'o', 0xEB, L' ', 0x141}},
      {"three bytes", "\xE7\x8E\x8B\xEF\xBF\xBD", {0x738B, 0xFFFD}},
      {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"the last code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"nothing", "", L""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(toWide(c.utf8), c.wide) << c.name;
    EXPECT_EQ(toUtf8(c.wide), c.utf8) << c.name;
  }
}

TEST(Utf16, RefusesWhatIsNotText) {
  // The valid letter before the bad byte is dropped too: nothing is converted in part.
  EXPECT_EQ(toWide("a\xFF"), L"") << "a byte that is never UTF-8";
  // These two bytes would decode to 0x2F, a slash, which has a one-byte form.
  EXPECT_EQ(toWide("\xC0\xAF"), L"") << "an overlong form";
  EXPECT_EQ(toWide("\xED\xA0\x80"), L"") << "a surrogate in UTF-8";
  EXPECT_EQ(toWide("\xE7\x8E"), L"") << "a cut sequence";
  EXPECT_EQ(toUtf8(std::wstring{L'a', wchar_t(0xD83D)}), "") << "a lone high surrogate";
  EXPECT_EQ(toUtf8(std::wstring{wchar_t(0xDE00), L'a'}), "") << "a lone low surrogate";
}

// Windows paths ignore case, so two spellings of one folder must share a key. Folding stops at
// ASCII: 0x17D and 0x17E are the capital and small ž, yet their keys differ.
TEST(InstanceKey, OneNamePerProfileWhateverTheCase) {
  const std::wstring folder = L"C:\\Users\\Ann\\AppData\\Local\\Tallimore\\webview";
  const std::uint64_t key = win32::profileKey(folder);
  EXPECT_EQ(win32::profileKey(L"c:\\users\\ANN\\appdata\\local\\tallimore\\WEBVIEW"), key);
  EXPECT_NE(win32::profileKey(L"D:\\Users\\Ann\\AppData\\Local\\Tallimore\\webview"), key);
  EXPECT_NE(win32::profileKey(std::wstring{0x17D, L'a'}),
            win32::profileKey(std::wstring{0x17E, L'a'}))
      << "non-ASCII letters are kept as they are";
  const std::wstring name = win32::instanceObjectName(key);
  EXPECT_EQ(name.rfind(L"Local\\Tallimore-profile-", 0), 0u) << "in the session's namespace";
  // A 64-bit key takes 16 hex digits, leading zeros included.
  EXPECT_EQ(name.size(), std::wstring(L"Local\\Tallimore-profile-").size() + 16);
  EXPECT_EQ(win32::instanceObjectName(0x0123456789abcdefu),
            L"Local\\Tallimore-profile-0123456789abcdef");
}

} // namespace
} // namespace tallimore
