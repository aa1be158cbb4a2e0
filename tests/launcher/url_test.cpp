// The page URL: file scheme, slashes, and the percent-encoding of the path.
#include "core.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tallimore {
namespace {

struct UrlCase {
  const char *name;
  std::string path;
  std::string url;
};

TEST(FileUrl, Table) {
  const UrlCase cases[] = {
      {"windows example", R"(C:\Users\Home User\AppData\Local\Tallimore\app\index.html)",
       "file:///C:/Users/Home%20User/AppData/Local/Tallimore/app/index.html"},
      {"posix path keeps its one slash", "/home/ann/.local/share/Tallimore/app/index.html",
       "file:///home/ann/.local/share/Tallimore/app/index.html"},
      {"windows path with forward slashes", "D:/data/index.html", "file:///D:/data/index.html"},
      {"windows network path", R"(\\srv\share\Tallimore\app\index.html)",
       "file://///srv/share/Tallimore/app/index.html"},
      {"blanks", "/a b  c", "file:///a%20b%20%20c"},
      {"percent", "/100%/x%20", "file:///100%25/x%2520"},
      {"hash", "/a#b", "file:///a%23b"},
      {"question mark", "/a?b=1", "file:///a%3Fb=1"},
      {"non-ASCII letter as UTF-8 bytes", "/Users/Zo\xC3\xAB", "file:///Users/Zo%C3%AB"},
      {"CJK letter", "C:\\\xE6\x97\xA5", "file:///C:/%E6%97%A5"},
      {"kept characters", "/AZaz09-_.~$&+,/:;=@", "file:///AZaz09-_.~$&+,/:;=@"},
      {"upper-case hex", "/[*^]{|}", "file:///%5B%2A%5E%5D%7B%7C%7D"},
      {"quotes and brackets", "/'\"()<>!`", "file:///%27%22%28%29%3C%3E%21%60"},
      {"control, DEL and high bytes", std::string("/\t\x7F\xFF\0", 5), "file:///%09%7F%FF%00"},
  };
  for (const UrlCase &c : cases)
    EXPECT_EQ(fileUrl(std::string_view(c.path)), c.url) << c.name;
}

// Every byte after a leading slash: the kept set as it stands, all else %XX.
TEST(FileUrl, EveryByte) {
  const std::string kept = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                           "-_.~$&+,/:;=@";
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    std::string expected = "file:///";
    if (c == '\\') {
      expected += '/';
    } else if (kept.find(c) != std::string::npos) {
      expected += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      expected += hex;
    }
    EXPECT_EQ(fileUrl(std::string_view(std::string("/") + c)), expected) << "byte " << b;
  }
}

TEST(FileUrl, FromPath) {
  const std::filesystem::path path = "/home/Zo\xC3\xAB Ng/Tallimore/app/index.html";
  EXPECT_EQ(fileUrl(path), "file:///home/Zo%C3%AB%20Ng/Tallimore/app/index.html");
}

} // namespace
} // namespace tallimore
