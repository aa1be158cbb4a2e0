// The page URL: file scheme, slashes, and the percent-encoding of the path.
#include "core.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tallimore {
namespace {

// Compares fileUrl with expected addresses, first for a table of whole paths and then for each
// possible byte. The path style is the argument that decides whether a backslash is a separator or
// a character to encode. The second test works out its expectation from a list of kept characters,
// so a change to that set must be made there as well.
struct UrlCase {
  const char *name;
  PathStyle style;
  std::string path;
  std::string url;
};

constexpr PathStyle posix = PathStyle::Posix;
constexpr PathStyle windows = PathStyle::Windows;

TEST(FileUrl, Table) {
  const UrlCase cases[] = {
      {"windows example", windows, R"(C:\Users\Home User\AppData\Local\Tallimore\app\index.html)",
       "file:///C:/Users/Home%20User/AppData/Local/Tallimore/app/index.html"},
      {"posix path keeps its one slash", posix, "/home/ann/.local/share/Tallimore/app/index.html",
       "file:///home/ann/.local/share/Tallimore/app/index.html"},
      {"windows path with forward slashes", windows, "D:/data/index.html",
       "file:///D:/data/index.html"},
      {"windows network path", windows, R"(\\srv\share\Tallimore\app\index.html)",
       "file://///srv/share/Tallimore/app/index.html"},
      {"blanks", posix, "/a b  c", "file:///a%20b%20%20c"},
      {"percent", posix, "/100%/x%20", "file:///100%25/x%2520"},
      {"hash", posix, "/a#b", "file:///a%23b"},
      {"question mark", posix, "/a?b=1", "file:///a%3Fb=1"},
      {"non-ASCII letter as UTF-8 bytes", posix, "/Users/Zo\xC3\xAB", "file:///Users/Zo%C3%AB"},
      {"CJK letter", windows, "C:\\\xE6\x97\xA5", "file:///C:/%E6%97%A5"},
      {"kept characters", posix, "/AZaz09-_.~$&+,/:;=@", "file:///AZaz09-_.~$&+,/:;=@"},
      {"upper-case hex", posix, "/[*^]{|}", "file:///%5B%2A%5E%5D%7B%7C%7D"},
      {"quotes and brackets", posix, "/'\"()<>!`", "file:///%27%22%28%29%3C%3E%21%60"},
      {"control, DEL and high bytes", posix, std::string("/\t\x7F\xFF\0", 5),
       "file:///%09%7F%FF%00"},
      {"backslash in a POSIX path is a character", posix, "/home/a\\b", "file:///home/a%5Cb"},
  };
  for (const UrlCase &c : cases)
    EXPECT_EQ(fileUrl(c.path, c.style), c.url) << c.name;
}

// Every byte after a leading slash of a POSIX path: the kept set as it stands, all else
// %XX; in a Windows path the same, but a backslash becomes a slash.
TEST(FileUrl, EveryByte) {
  // The kept characters must match the set fileUrl leaves alone. The zero byte is not among them,
  // as find does not look at the string's terminator.
  const std::string kept = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                           "-_.~$&+,/:;=@";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    std::string encoded;
    if (kept.find(c) != std::string::npos) {
      encoded = c;
    } else {
      // Room for the percent sign, two digits and the terminator.
      char hex[4];
      // Formats the int b and not the char c: where char is signed, byte 255 would become -1 and
      // print as FFFFFFFF.
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      encoded = hex;
    }
    const std::string path = std::string("/") + c;
    EXPECT_EQ(fileUrl(path, posix), "file:///" + encoded) << "byte " << b;
    // A Windows path normally starts with a drive, so fileUrl puts three slashes before it. The
    // leading slash of this test path makes the fourth. A backslash turns into a slash here, while
    // the POSIX line above expects %5C.
    EXPECT_EQ(fileUrl(path, windows), "file:////" + (c == '\\' ? "/" : encoded)) << "byte " << b;
  }
}

} // namespace
} // namespace tallimore
