// Writing the page: folders and file, rewriting, and every way the write can fail.
// Failures are made real even when the tests run as root (who ignores permission bits):
// those cases run in a child process that has dropped to the account nobody.
#include "core.hpp"
#include "platform.hpp"

#include "support.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tallimore {
namespace {

namespace fs = std::filesystem;
using test::FakeHost;
using test::TempFolder;

std::string joined(const std::vector<std::string> &log) {
  std::string text;
  for (const std::string &line : log)
    text += line + "\n";
  return text;
}

// What a start-up with a failing write must do: the message naming the page folder,
// and no window.
std::string writeFailure(const fs::path &base) {
  return "msg Could not write app files to " + (base / "Tallimore" / "app").string() + "\n";
}

mode_t modeOf(const fs::path &p) {
  struct stat status {};
  if (::lstat(p.c_str(), &status) != 0)
    return 0;
  return status.st_mode & 07777;
}

TEST(Deploy, WritesTheEmbeddedBytesWithMissingParents) {
  const TempFolder temp;
  const fs::path base = temp.path() / "new" / "base";
  FakeHost host;
  host.engineStarts = false;
  startUp(host, base.native(), embeddedPage());
  EXPECT_EQ(test::readFile(base / "Tallimore" / "app" / "index.html"), embeddedPage());
}

TEST(Deploy, AsksForMode755Folders644File) {
  const TempFolder temp;
  const fs::path base = temp.path() / "base";
  const mode_t old = ::umask(0);
  const bool written = writePage(appPaths(base.native(), PathStyle::Posix), "<p>x</p>");
  ::umask(old);
  ASSERT_TRUE(written);
  for (const fs::path &folder : {base, base / "Tallimore", base / "Tallimore" / "app"})
    EXPECT_EQ(modeOf(folder), 0755u) << folder;
  EXPECT_EQ(modeOf(base / "Tallimore" / "app" / "index.html"), 0644u);
}

TEST(Deploy, SecondStartRewritesAChangedPage) {
  const TempFolder temp;
  const fs::path page = temp.path() / "Tallimore" / "app" / "index.html";
  FakeHost host;
  host.engineStarts = false;
  startUp(host, temp.path().native(), embeddedPage());
  test::writeFile(page, std::string(embeddedPage()) + "<script>tampered()</script>" +
                            std::string(100000, 'x'));
  startUp(host, temp.path().native(), embeddedPage());
  EXPECT_EQ(test::readFile(page), embeddedPage()) << "rewritten and truncated";

  test::writeFile(page, "");
  ASSERT_TRUE(writePage(appPaths(temp.path().native(), PathStyle::Posix), "short"));
  EXPECT_EQ(test::readFile(page), "short");
}

TEST(DeployFails, FileWhereThePageFolderShouldBe) {
  const TempFolder temp;
  fs::create_directories(temp.path() / "Tallimore");
  test::writeFile(temp.path() / "Tallimore" / "app", "a file");
  FakeHost host;
  startUp(host, temp.path().native(), embeddedPage());
  EXPECT_EQ(joined(host.log), writeFailure(temp.path()));
  EXPECT_EQ(test::readFile(temp.path() / "Tallimore" / "app"), "a file");
}

// Something other than a plain file stands where the page file should be: the write is
// refused and whatever stands there (or a link's target) is left alone.
TEST(DeployFails, NotAPlainFileAtThePagePath) {
  struct Case {
    const char *name;
    std::function<void(const fs::path &page, const fs::path &elsewhere)> plant;
  };
  const Case cases[] = {
      {"symbolic link to a file",
       [](const fs::path &page, const fs::path &elsewhere) {
         test::writeFile(elsewhere, "someone else's file");
         fs::create_symlink(elsewhere, page);
       }},
      {"dangling symbolic link",
       [](const fs::path &page, const fs::path &elsewhere) {
         fs::create_symlink(elsewhere, page);
       }},
      {"FIFO",
       [](const fs::path &page, const fs::path &) { ASSERT_EQ(::mkfifo(page.c_str(), 0666), 0); }},
      {"folder", [](const fs::path &page, const fs::path &) { fs::create_directory(page); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder temp;
    const fs::path page = temp.path() / "Tallimore" / "app" / "index.html";
    const fs::path elsewhere = temp.path() / "elsewhere.html";
    fs::create_directories(page.parent_path());
    c.plant(page, elsewhere);
    const bool existed = fs::exists(elsewhere);

    // In a child: a FIFO opened the ordinary way would block for ever.
    const test::ChildResult child = test::runInChild(
        [&] {
          FakeHost host;
          startUp(host, temp.path().native(), embeddedPage());
          return joined(host.log);
        },
        false);
    ASSERT_TRUE(child.completed) << child.error;
    EXPECT_EQ(child.output, writeFailure(temp.path()));
    EXPECT_EQ(fs::exists(elsewhere), existed);
    if (existed) {
      EXPECT_EQ(test::readFile(elsewhere), "someone else's file");
    }
  }
}

// Runs the start-up as nobody and checks the failure; skips where nobody cannot be
// become (then root would write anyway and the case would prove nothing).
void expectWriteFailsAsNobody(const fs::path &base) {
  const test::ChildResult child = test::runInChild(
      [&] {
        FakeHost host;
        startUp(host, base.native(), embeddedPage());
        return joined(host.log);
      },
      true);
  if (child.cannotDrop)
    GTEST_SKIP() << child.error;
  ASSERT_TRUE(child.completed) << child.error;
  EXPECT_EQ(child.output, writeFailure(base));
}

// The folder root owns the test's files in; nobody may look in but not write.
fs::path sharedFolder(const TempFolder &temp) {
  fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  return temp.path();
}

void giveToNobody(const fs::path &p) {
  ASSERT_EQ(::lchown(p.c_str(), test::nobodyId, test::nobodyId), 0);
}

// Every file named index.html under `folder` (symbolic links not followed).
std::vector<fs::path> pageFilesUnder(const fs::path &folder) {
  std::vector<fs::path> found;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename() == "index.html")
      found.push_back(entry.path());
  return found;
}

// The base folder may be a temporary folder shared with other accounts, where another
// account can make "Tallimore" or "Tallimore/app" before the program does. Only real
// folders of this account that nobody else can write into are used: otherwise the
// write fails with the message, no window, and no page lands anywhere.
TEST(DeployFails, FolderPlantedByAnotherAccount) {
  struct Case {
    const char *name;
    std::function<void(const fs::path &app, const fs::path &elsewhere)> plant;
  };
  const Case cases[] = {
      {"Tallimore a symbolic link to another folder",
       [](const fs::path &app, const fs::path &elsewhere) {
         fs::create_directory_symlink(elsewhere, app.parent_path());
       }},
      {"app a symbolic link to another folder",
       [](const fs::path &app, const fs::path &elsewhere) {
         fs::create_directory(app.parent_path());
         fs::create_directory_symlink(elsewhere, app);
       }},
      {"app owned by nobody, writable by all",
       [](const fs::path &app, const fs::path &) {
         fs::create_directories(app);
         giveToNobody(app);
         fs::permissions(app, fs::perms::all);
       }},
      {"app owned by nobody",
       [](const fs::path &app, const fs::path &) {
         fs::create_directories(app);
         giveToNobody(app);
         ::chmod(app.c_str(), 0755);
       }},
      {"Tallimore ours but writable by its group",
       [](const fs::path &app, const fs::path &) {
         fs::create_directory(app.parent_path());
         ::chmod(app.parent_path().c_str(), 0775);
       }},
      {"app ours but writable by all, sticky",
       [](const fs::path &app, const fs::path &) {
         fs::create_directories(app);
         ::chmod(app.c_str(), 01777);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder temp;
    const fs::path base = temp.path() / "shared";
    const fs::path elsewhere = temp.path() / "elsewhere";
    fs::create_directories(base);
    fs::create_directories(elsewhere);
    c.plant(base / "Tallimore" / "app", elsewhere);
    FakeHost host;
    startUp(host, base.native(), embeddedPage());
    EXPECT_EQ(joined(host.log), writeFailure(base));
    EXPECT_EQ(pageFilesUnder(temp.path()), std::vector<fs::path>{});
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

// With no full base folder (on Windows: neither LocalAppData nor a temporary folder)
// the write is refused with the message: nothing is made in the folder the program
// happens to have been started in.
TEST(DeployFails, BaseFolderNotAFullPath) {
  const TempFolder temp;
  const test::ChildResult child = test::runInChild(
      [&] {
        if (::chdir(temp.path().c_str()) != 0)
          throw std::runtime_error("chdir failed");
        FakeHost host;
        startUp(host, "", embeddedPage());
        return joined(host.log);
      },
      false);
  ASSERT_TRUE(child.completed) << child.error;
  EXPECT_EQ(child.output, "msg Could not write app files to Tallimore/app\n");
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

// A folder the engine cannot use (here: a name that is not UTF-8) is refused before
// anything is made, with the message in place of a broken window.
TEST(DeployFails, FolderTheEngineCannotUse) {
  const TempFolder temp;
  const fs::path base = temp.path() / "Zo\xEB";
  FakeHost host;
  startUp(host, base.native(), embeddedPage());
  EXPECT_EQ(joined(host.log), "msg Could not write app files to " + temp.path().native() +
                                  "/Zo\xEF\xBF\xBD/Tallimore/app\n");
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

// The control for the two cases below: nobody can deploy into a folder of its own, so
// their failures come from the permission bits and nothing else.
TEST(DeployAsNobody, SucceedsInItsOwnFolder) {
  const TempFolder temp;
  const fs::path base = sharedFolder(temp) / "own";
  fs::create_directory(base);
  giveToNobody(base);
  const test::ChildResult child = test::runInChild(
      [&] {
        FakeHost host;
        host.engineStarts = false;
        startUp(host, base.native(), embeddedPage());
        return joined(host.log);
      },
      true);
  if (child.cannotDrop)
    GTEST_SKIP() << child.error;
  ASSERT_TRUE(child.completed) << child.error;
  EXPECT_EQ(child.output, "create\n");
  EXPECT_EQ(test::readFile(base / "Tallimore" / "app" / "index.html"), embeddedPage());
}

TEST(DeployAsNobody, UnwritableFolder) {
  const TempFolder temp;
  const fs::path base = sharedFolder(temp);
  expectWriteFailsAsNobody(base);
  if (IsSkipped())
    return;
  EXPECT_FALSE(fs::exists(base / "Tallimore"));
}

TEST(DeployAsNobody, ReadOnlyPageFile) {
  const TempFolder temp;
  const fs::path base = sharedFolder(temp);
  const fs::path page = base / "Tallimore" / "app" / "index.html";
  fs::create_directories(page.parent_path());
  test::writeFile(page, "old page");
  for (const fs::path &p : {base / "Tallimore", page.parent_path(), page})
    giveToNobody(p);
  fs::permissions(page, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  expectWriteFailsAsNobody(base);
  if (IsSkipped())
    return;
  EXPECT_EQ(test::readFile(page), "old page");
}

// A write cut short (here by the file size limit, which binds root too) is a failure,
// not a half-written page reported as written.
TEST(DeployFails, ShortWrite) {
  const TempFolder temp;
  const std::string page(256 * 1024, 'p');
  const test::ChildResult child = test::runInChild(
      [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
          throw std::runtime_error("setrlimit failed");
        FakeHost host;
        startUp(host, temp.path().native(), page);
        return joined(host.log);
      },
      false);
  ASSERT_TRUE(child.completed) << child.error;
  EXPECT_EQ(child.output, writeFailure(temp.path()));
  EXPECT_EQ(fs::file_size(temp.path() / "Tallimore" / "app" / "index.html"), 4096u);
}

} // namespace
} // namespace tallimore
