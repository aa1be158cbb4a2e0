// The base folder B and the app's folders and files under it.
#include "core.hpp"
#include "platform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tallimore {
namespace {

namespace fs = std::filesystem;
using std::nullopt;

struct XdgCase {
  const char *name;
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> home;
  std::string temp;
  std::string expected;
};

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
    EXPECT_EQ(chooseXdgBase(c.xdgDataHome, c.home, c.temp), fs::path(c.expected)) << c.name;
}

struct WindowsCase {
  const char *name;
  std::optional<fs::path> localAppData;
  std::string expected;
};

// Windows rules with POSIX paths standing in (the decision is the same on either).
TEST(BaseFolder, LocalAppDataTable) {
  const WindowsCase cases[] = {
      {"set", fs::path("/Users/ann/AppData/Local"), "/Users/ann/AppData/Local"},
      {"unset", nullopt, "/temp"},
      {"empty", fs::path(""), "/temp"},
      {"relative", fs::path("AppData"), "/temp"},
      {"trailing separator", fs::path("/Users/ann/Local/"), "/Users/ann/Local"},
  };
  for (const WindowsCase &c : cases)
    EXPECT_EQ(chooseWindowsBase(c.localAppData, "/temp/"), fs::path(c.expected)) << c.name;
  EXPECT_EQ(chooseWindowsBase(nullopt, fs::path()), fs::path()) << "no temporary folder either";
}

// Sets or unsets an environment variable for one scope.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const char *value) : name_(name) {
    if (const char *old = std::getenv(name))
      old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
  const char *name_;
  std::optional<std::string> old_;
};

TEST(BaseFolder, ReadsTheEnvironment) {
  {
    const ScopedEnv xdg("XDG_DATA_HOME", "/srv/data/");
    const ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(baseFolder(), fs::path("/srv/data"));
  }
  {
    const ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    const ScopedEnv home("HOME", "/home/ann");
    EXPECT_EQ(baseFolder(), fs::path("/home/ann/.local/share"));
  }
  {
    const ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    const ScopedEnv home("HOME", nullptr);
    const ScopedEnv tmp("TMPDIR", "/");
    EXPECT_EQ(baseFolder(), fs::path("/"));
  }
}

TEST(AppPaths, UnderTheBaseFolder) {
  for (const char *base : {"/b", "/b/", "/b//"}) {
    const AppPaths p = appPaths(base);
    EXPECT_EQ(p.appFolder.string(), "/b/Tallimore") << base;
    EXPECT_EQ(p.pageFolder.string(), "/b/Tallimore/app") << base;
    EXPECT_EQ(p.pageFile.string(), "/b/Tallimore/app/index.html") << base;
    EXPECT_EQ(p.userDataFolder.string(), "/b/Tallimore/webview") << base;
  }
  EXPECT_EQ(appPaths("/").pageFile.string(), "/Tallimore/app/index.html");
}

} // namespace
} // namespace tallimore
