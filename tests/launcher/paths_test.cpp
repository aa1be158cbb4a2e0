// The base folder B and the app's folders and files under it.
#include "core.hpp"
#include "gtk/engine_paths.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tallimore {
namespace {

using std::nullopt;

// Checks the chain from the environment to the folders on disk: a base folder is chosen, the app's
// paths are put together under it, and its bytes and length are tested against what the engine can
// take. The choosing functions get their inputs as arguments, so the Windows rules are tested on
// Linux too; only the baseFolder test touches the real environment, through ScopedEnv. Path style
// is likewise an argument of appPaths. The remaining tests cover the UTF-8 check and the error
// message that must stay readable for a path that is not UTF-8.
struct XdgCase {
  const char *name;
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> home;
  std::string temp;
  std::string expected;
};

// The order is XDG_DATA_HOME, then HOME with /.local/share added, then the temporary folder. A
// value that is empty or relative counts as unset, so "data" without HOME ends at the temporary
// folder. The result is normalised: "//data//ann/" becomes "/data/ann", and only the root keeps
// its trailing slash.
TEST(BaseFolder, XdgTable) {
  const XdgCase cases[] = {
      {"XDG_DATA_HOME set", "/data/ann", "/home/ann", "/tmp", "/data/ann"},
      {"XDG_DATA_HOME unset", nullopt, "/home/ann", "/tmp", "/home/ann/.local/share"},
      {"XDG_DATA_HOME empty", "", "/home/ann", "/tmp", "/home/ann/.local/share"},
      {"XDG_DATA_HOME relative", "data/ann", "/home/ann", "/tmp", "/home/ann/.local/share"},
      {"XDG_DATA_HOME relative, no HOME", "data", nullopt, "/var/tmp", "/var/tmp"},
      {"no HOME", nullopt, nullopt, "/tmp", "/tmp"},
      {"HOME empty", nullopt, "", "/tmp", "/tmp"},
      {"HOME relative", nullopt, "ann", "/tmp", "/tmp"},
      {"doubled and trailing separators", "//data//ann/", "/home/ann", "/tmp", "/data/ann"},
      {"HOME with trailing separator", nullopt, "/home/ann/", "/tmp", "/home/ann/.local/share"},
      {"dot segments", "/data/./x/../ann", "/home/ann", "/tmp", "/data/ann"},
      {"temporary folder normalised", nullopt, nullopt, "/tmp//x/", "/tmp/x"},
      {"root", "/", "/home/ann", "/tmp", "/"},
  };
  for (const XdgCase &c : cases)
    EXPECT_EQ(chooseXdgBase(c.xdgDataHome, c.home, c.temp), c.expected) << c.name;
}

struct WindowsCase {
  const char *name;
  // nullopt stands for an unset variable and "" for one set to nothing; both lead to the temporary
  // folder.
  std::optional<std::string> localAppData;
  std::string temp;
  std::string expected;
};

// A usable value has a drive with a root, or a server and share. "C:Users" and "\Users\ann" each
// lack a part and fall back to the temporary folder. Dot segments cannot climb past the root:
// "D:\..\a" gives "D:\a", and a network path keeps its server and share.
TEST(BaseFolder, LocalAppDataTable) {
  // Ends in a backslash on purpose: the rows that fall back expect it without one, which shows
  // that the fallback is normalised too.
  const std::string temp = R"(C:\Users\ann\AppData\Local\Temp\)";
  const WindowsCase cases[] = {
      {"set", R"(C:\Users\ann\AppData\Local)", temp, R"(C:\Users\ann\AppData\Local)"},
      {"unset", nullopt, temp, R"(C:\Users\ann\AppData\Local\Temp)"},
      {"empty", "", temp, R"(C:\Users\ann\AppData\Local\Temp)"},
      {"relative", "AppData", temp, R"(C:\Users\ann\AppData\Local\Temp)"},
      {"rooted but no drive", R"(\Users\ann)", temp, R"(C:\Users\ann\AppData\Local\Temp)"},
      {"drive but relative", "C:Users", temp, R"(C:\Users\ann\AppData\Local\Temp)"},
      {"trailing separator", R"(D:\Local\)", temp, R"(D:\Local)"},
      {"forward and doubled separators", "D:/Local//x/", temp, R"(D:\Local\x)"},
      {"dot segments", R"(D:\a\.\b\..\c)", temp, R"(D:\a\c)"},
      {"above the drive's root", R"(D:\..\a)", temp, R"(D:\a)"},
      {"drive root", "D:\\", temp, "D:\\"},
      {"network path", R"(\\srv\share\ann\)", temp, R"(\\srv\share\ann)"},
      {"network prefix without a server", R"(\\)", temp, R"(C:\Users\ann\AppData\Local\Temp)"},
      {"network prefix then a root", R"(\\\x)", temp, R"(C:\Users\ann\AppData\Local\Temp)"},
      {"network path keeps server and share", R"(\\srv\share\..\..\x)", temp, R"(\\srv\share\x)"},
      {"non-ASCII user name", "C:\\Users\\\xC5\x81ukasz \xE7\x8E\x8B\\AppData\\Local", temp,
       "C:\\Users\\\xC5\x81ukasz \xE7\x8E\x8B\\AppData\\Local"},
      {"no temporary folder either", nullopt, "", ""},
  };
  for (const WindowsCase &c : cases)
    EXPECT_EQ(chooseWindowsBase(c.localAppData, c.temp), c.expected) << c.name;
}

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    // The old value is copied into a string at once, because the setenv or unsetenv below may
    // invalidate the pointer getenv returned.
    if (const char *old = std::getenv(name))
      old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  // A variable that was unset before is unset again, not left as an empty string, since the two
  // are different states.
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  // A copy would restore the variable a second time, perhaps after another scope has changed it.
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char *name_;
  std::optional<std::string> old_;
};

TEST(BaseFolder, ReadsTheEnvironment) {
  {
    // The guards need names: an unnamed temporary would restore the variable at the end of its own
    // statement, before baseFolder reads it.
    const ScopedEnv xdg("XDG_DATA_HOME", "/srv/data/");
    const ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(baseFolder(), "/srv/data");
  }
  {
    const ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    const ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(baseFolder(), "/home/ann/.local/share");
  }
  {
    const ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    const ScopedEnv home("HOME", nullptr);
    // TMPDIR is set as well, so that the last fallback does not depend on the machine running the
    // test.
    const ScopedEnv tmp("TMPDIR", "/");
    EXPECT_EQ(baseFolder(), "/");
  }
}

struct AppPathsCase {
  const char *base;
  PathStyle style;
  std::string pageFile;
  std::string userDataFolder;
};

// Separators at the end of the base are not doubled: "/b//" and "/" give "/b/Tallimore" and
// "/Tallimore". Under the POSIX style a backslash is an ordinary character of a folder's name and
// stays.
TEST(AppPaths, UnderTheBaseFolder) {
  const AppPathsCase cases[] = {
      {"/b", PathStyle::Posix, "/b/Tallimore/app/index.html", "/b/Tallimore/webview"},
      {"/b//", PathStyle::Posix, "/b/Tallimore/app/index.html", "/b/Tallimore/webview"},
      {"/", PathStyle::Posix, "/Tallimore/app/index.html", "/Tallimore/webview"},
      {"/a\\b", PathStyle::Posix, "/a\\b/Tallimore/app/index.html", "/a\\b/Tallimore/webview"},
      {R"(C:\b\)", PathStyle::Windows, R"(C:\b\Tallimore\app\index.html)",
       R"(C:\b\Tallimore\webview)"},
      {"C:\\", PathStyle::Windows, R"(C:\Tallimore\app\index.html)", R"(C:\Tallimore\webview)"},
  };
  for (const AppPathsCase &c : cases) {
    const AppPaths p = appPaths(c.base, c.style);
    EXPECT_EQ(p.pageFile, c.pageFile) << c.base;
    EXPECT_EQ(p.userDataFolder, c.userDataFolder) << c.base;
  }
}

struct Utf8Case {
  const char *name;
  std::string text;
  bool valid;
};

// The row of edges holds U+0080, U+D7FF, U+E000 and U+10FFFF, the last code points before or after
// a forbidden range. Just beyond them lie the refused ones, such as the surrogate U+D800 and
// U+110000. Overlong forms spell a character in more bytes than it needs, as C0 AF does for the
// slash.
TEST(Utf8, WellFormedOnly) {
  const Utf8Case cases[] = {
      {"ASCII", "/home/ann", true},
      {"two, three and four bytes", "Zo\xC3\xAB \xE7\x8E\x8B \xF0\x9F\x92\xA1", true},
      {"edges of the code space", "\xC2\x80\xED\x9F\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF", true},
      {"lone continuation byte", "a\x80", false},
      {"Latin-1 byte", "Zo\xEB", false},
      {"byte 0xFF", "\xFF", false},
      {"overlong slash", "\xC0\xAF", false},
      {"overlong three bytes", "\xE0\x9F\xBF", false},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xE7\x8E", false},
      {"continuation missing", "\xC3(", false},
  };
  for (const Utf8Case &c : cases)
    EXPECT_EQ(isUtf8(c.text), c.valid) << c.name;
}

TEST(WriteFailedMessage, ShowsBytesThatAreNotTextAsReplacementCharacters) {
  EXPECT_EQ(writeFailedMessage("/home/Zo\xC3\xAB/Tallimore/app"),
            "Could not write app files to /home/Zo\xC3\xAB/Tallimore/app");
  // Each bad byte becomes one U+FFFD, written EF BF BD. EB and FF give two, and the cut-short pair
  // E7 8E gives two more, not one for the whole sequence.
  EXPECT_EQ(
      writeFailedMessage("/home/Zo\xEB\xFF/x\xE7\x8E"),
      "Could not write app files to /home/Zo\xEF\xBF\xBD\xEF\xBF\xBD/x\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A data folder of `length` bytes: "/" and then folders of at most 200 letters.
std::string folderOfLength(std::size_t length) {
  std::string folder;
  // A slash falls at sizes 0, 201, 402 and so on, so no name exceeds 200 letters, under the usual
  // limit of 255 bytes for one name. For 452 the last slash is at 402 and 49 letters follow.
  while (folder.size() < length)
    folder += folder.size() % 201 == 0 ? '/' : 'a';
  return folder;
}

struct EngineCase {
  const char *name;
  std::string base;
  bool usable;
};

// Beyond these the Linux engine shows a broken window or silently drops edits.
TEST(EngineCanUse, LinuxEngineLimits) {
  // The lengths named are those of the base folder. appPaths adds the 18 bytes of
  // "/Tallimore/webview", so engineCanUse sees 470 bytes in the row it accepts and 471 in the one
  // it refuses.
  const EngineCase cases[] = {
      {"plain", "/home/ann/.local/share", true},
      {"backslash, blank, percent", "/home/a\\b c%20", true},
      {"non-ASCII letters", "/home/\xC5\x81ukasz \xE7\x8E\x8B", true},
      {"a byte that is not UTF-8", "/home/Zo\xEB", false},
      {"452-byte data folder: storage journal path at 512 bytes", folderOfLength(452), true},
      {"453-byte data folder: storage journal path past 512 bytes", folderOfLength(453), false},
      {"page file past PATH_MAX", folderOfLength(4080), false},
  };
  for (const EngineCase &c : cases)
    EXPECT_EQ(engineCanUse(appPaths(c.base, PathStyle::Posix).userDataFolder), c.usable) << c.name;
}

} // namespace
} // namespace tallimore
