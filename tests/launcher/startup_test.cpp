// The start-up procedure against a fake window host: what it asks of the host, in
// which order, and that an open window is destroyed exactly once on every way out.
#include "core.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallimore {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::TempFolder;
using Log = std::vector<std::string>;

// Without an engine the host has told the user why: the start-up asks nothing more.
TEST(StartUp, NoEngineEndsTheRun) {
  const TempFolder temp;
  FakeHost host;
  host.engineStarts = false;
  startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
  EXPECT_EQ(host.log, (Log{"create"}));
}

TEST(StartUp, SizesNavigatesRunsAndDestroysInOrder) {
  const TempFolder temp;
  FakeHost host;
  startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
  const std::string url = "file://" + temp.path().string() + "/Tallimore/app/index.html";
  EXPECT_EQ(host.log,
            (Log{"create", "setSize 1120 860 0", "navigate " + url, "run", "destroy", "release"}));
}

TEST(StartUp, UrlOfAPageUnderAnUnusualFolder) {
  const TempFolder temp;
  const fs::path base = temp.path() / "Home User" / "Zo\xC3\xAB #1";
  FakeHost host;
  startUp(host, base.native(), embeddedPage(), test::claimProfile);
  ASSERT_GE(host.log.size(), 3u);
  EXPECT_EQ(host.log[2], "navigate file://" + temp.path().string() +
                             "/Home%20User/Zo%C3%AB%20%231/Tallimore/app/index.html");
}

// The window's engine gets the profile folder under the base folder, which the launcher
// has already made (private: see the deploy tests).
TEST(StartUp, WindowGetsTheProfileFolderMadeForIt) {
  const TempFolder temp;
  FakeHost host;
  startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
  ASSERT_TRUE(host.settings);
  const fs::path profile = temp.path() / "Tallimore" / "webview";
  EXPECT_EQ(host.settings->userDataFolder, profile.native());
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(profile)));
}

// The profile is claimed after the folders are made and before the window: a program
// already running on it keeps it alone, and a profile that cannot be guarded is not
// opened at all.
TEST(StartUp, ClaimsTheProfileBeforeTheWindow) {
  struct Case {
    const char *name;
    ProfileClaim answer;
    std::function<Log(const fs::path &base)> expected;
  };
  const Case cases[] = {
      {"ours", ProfileClaim::Ours, [](const fs::path &) { return Log{"create"}; }},
      {"handed to the running program", ProfileClaim::HandedToRunningInstance,
       [](const fs::path &) { return Log{}; }},
      {"cannot be taken", ProfileClaim::CannotBeTaken,
       [](const fs::path &base) {
         return Log{"msg Could not write app files to " + (base / "Tallimore" / "app").string()};
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder temp;
    test::fakeClaim = {.answer = c.answer, .asked = std::nullopt};
    FakeHost host;
    host.engineStarts = false;
    startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
    test::fakeClaim = {};
    EXPECT_EQ(host.log, c.expected(temp.path()));
    EXPECT_TRUE(fs::is_directory(temp.path() / "Tallimore" / "webview"));
  }
}

// A refused write claims nothing.
TEST(StartUp, NoClaimWhenTheFilesCannotBeWritten) {
  const TempFolder temp;
  fs::create_directories(temp.path() / "Tallimore");
  test::writeFile(temp.path() / "Tallimore" / "app", "a file");
  test::fakeClaim = {};
  FakeHost host;
  startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
  EXPECT_FALSE(test::fakeClaim.asked);
}

// A step of the window throws: the exception comes out of the start-up after the
// window was destroyed once, and no later step ran.
TEST(StartUp, DestroysOnceWhenAStepThrows) {
  struct Case {
    std::string step;
    Log expected;
  };
  const std::string navigate = "navigate ";
  const Case cases[] = {
      {"setSize", {"create", "setSize 1120 860 0", "destroy", "release"}},
      {"navigate", {"create", "setSize 1120 860 0", "navigate", "destroy", "release"}},
      {"run", {"create", "setSize 1120 860 0", "navigate", "run", "destroy", "release"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    const TempFolder temp;
    FakeHost host;
    host.throwIn = c.step;
    EXPECT_THROW(
        {
          try {
            startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
          } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), c.step);
            throw;
          }
        },
        std::runtime_error);
    Log log = host.log;
    for (std::string &line : log) // the URL is checked elsewhere
      if (line.rfind(navigate, 0) == 0)
        line = "navigate";
    EXPECT_EQ(log, c.expected);
  }
}

// destroy failing is swallowed: the start-up ends normally, or with the exception
// that was already on its way.
TEST(StartUp, DestroyThatThrowsIsContained) {
  const TempFolder temp;
  FakeHost host;
  host.throwIn = "destroy";
  EXPECT_NO_THROW(startUp(host, temp.path().native(), embeddedPage(), test::claimProfile));
  EXPECT_EQ(host.log.back(), "release");
}

} // namespace
} // namespace tallimore
