// Writing the page and making the profile folder: folders and file, rewriting, and every
// way either can fail.
// Failures are made real even when the tests run as root (who ignores permission bits):
// those cases run in a child process that has dropped to the account nobody.
#include "core.hpp"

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

// What a start-up with a failing write must do: the message naming the folder at fault
// (by default the page folder), and no window.
std::string writeFailure(const fs::path &base, const fs::path &folder = "Tallimore/app") {
  return "msg Could not write app files to " + (folder.empty() ? base : base / folder).string() +
         "\n";
}

// What a child start-up is asked to do besides the start-up itself.
struct ChildStart {
  bool asNobody = false;           // drop to the account nobody first (see runInChild)
  bool engineStarts = true;        // the fake host's engine
  std::function<void()> prepare{}; // runs in the child before the start-up
  std::string page = std::string(embeddedPage());
};

// Runs the start-up on `base` in a child process and gives back the fake host's log,
// one line each: for what must not touch the test process (a blocking FIFO, a changed
// account, a file size limit, another working folder).
test::ChildResult startUpInChild(const std::string &base, const ChildStart &how = {}) {
  return test::runInChild(
      [&] {
        if (how.prepare)
          how.prepare();
        FakeHost host;
        host.engineStarts = how.engineStarts;
        startUp(host, base, how.page, test::claimProfile);
        return joined(host.log);
      },
      how.asNobody);
}

// The cases that make files of another account (nobody's) need root to set them up; as
// any other account they are skipped with this reason.
constexpr const char *needsRoot =
    "Skipped: needs root (it makes files of another account): run it with sudo make test";
bool asRoot() { return ::geteuid() == 0; }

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
  startUp(host, base.native(), embeddedPage(), test::claimProfile);
  EXPECT_EQ(test::readFile(base / "Tallimore" / "app" / "index.html"), embeddedPage());
}

// Even with a umask that takes nothing away, only the owner may write anything, and only
// the owner may look into the profile.
TEST(Deploy, AsksForMode755Folders644File700Profile) {
  const TempFolder temp;
  const fs::path base = temp.path() / "base";
  const mode_t old = ::umask(0);
  FakeHost host;
  host.engineStarts = false;
  startUp(host, base.native(), "<p>x</p>", test::claimProfile);
  ::umask(old);
  ASSERT_EQ(host.log, std::vector<std::string>{"create"});
  for (const fs::path &folder : {base, base / "Tallimore", base / "Tallimore" / "app"})
    EXPECT_EQ(modeOf(folder), 0755u) << folder;
  EXPECT_EQ(modeOf(base / "Tallimore" / "app" / "index.html"), 0644u);
  EXPECT_EQ(modeOf(base / "Tallimore" / "webview"), 0700u);
}

TEST(Deploy, SecondStartRewritesAChangedPage) {
  const TempFolder temp;
  const fs::path page = temp.path() / "Tallimore" / "app" / "index.html";
  FakeHost host;
  host.engineStarts = false;
  startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
  test::writeFile(page, std::string(embeddedPage()) + "<script>tampered()</script>" +
                            std::string(100000, 'x'));
  startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
  EXPECT_EQ(test::readFile(page), embeddedPage()) << "rewritten and truncated";

  test::writeFile(page, "");
  ASSERT_EQ(writePage(appPaths(temp.path().native(), PathStyle::Posix), "short"), std::nullopt);
  EXPECT_EQ(test::readFile(page), "short");
}

TEST(DeployFails, FileWhereThePageFolderShouldBe) {
  const TempFolder temp;
  fs::create_directories(temp.path() / "Tallimore");
  test::writeFile(temp.path() / "Tallimore" / "app", "a file");
  FakeHost host;
  startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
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
    const test::ChildResult child = startUpInChild(temp.path().native());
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
void expectWriteFailsAsNobody(const fs::path &base, const fs::path &folder = "Tallimore/app") {
  const test::ChildResult child = startUpInChild(base.native(), {.asNobody = true});
  if (child.cannotDrop)
    GTEST_SKIP() << child.error;
  ASSERT_TRUE(child.completed) << child.error;
  EXPECT_EQ(child.output, writeFailure(base, folder));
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

// The rules for the app's own folders (Tallimore, app, webview), which may already exist:
// what another account owns, or could have replaced, is refused with the message naming
// that folder, and nothing is written through it; a folder of ours that a umask left too
// open is tightened; a link of ours to a folder of ours is followed.
TEST(FolderRules, RefuseOnlyWhatAnotherAccountCouldHavePlanted) {
  if (!asRoot())
    GTEST_SKIP() << needsRoot;
  struct Case {
    const char *name;
    const char *folder; // below the base folder
    std::function<void(const fs::path &folder, const fs::path &elsewhere)> plant;
    bool refused;
    mode_t modeAfter = 0; // of the folder (a link's target), when not refused
  };
  const auto ownFolder = [](mode_t mode) {
    return [mode](const fs::path &folder, const fs::path &) {
      fs::create_directories(folder);
      ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    };
  };
  const auto ourLinkToOurFolder = [](const fs::path &folder, const fs::path &elsewhere) {
    fs::create_directories(folder.parent_path());
    fs::create_directory_symlink(elsewhere, folder);
  };
  const auto othersFolder = [](mode_t mode) {
    return [mode](const fs::path &folder, const fs::path &) {
      fs::create_directories(folder);
      giveToNobody(folder);
      ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
    };
  };
  const Case cases[] = {
      {"Tallimore ours, writable by its group (umask 002)", "Tallimore", ownFolder(0775), false,
       0755},
      {"app ours, writable by its group", "Tallimore/app", ownFolder(0775), false, 0755},
      {"webview ours, open to its group", "Tallimore/webview", ownFolder(0770), false, 0700},
      {"webview ours, open to all (umask 000)", "Tallimore/webview", ownFolder(0777), false, 0700},
      {"app ours, writable by all and sticky, in our own folder", "Tallimore/app", ownFolder(01777),
       false, 01755},
      {"Tallimore ours, writable by all, in a sticky base folder all can write", "Tallimore",
       [](const fs::path &folder, const fs::path &) {
         fs::create_directories(folder);
         ::chmod(folder.parent_path().c_str(), 01777);
         ::chmod(folder.c_str(), 0777);
       },
       true},
      {"Tallimore our link to our folder", "Tallimore", ourLinkToOurFolder, false, 0755},
      {"webview our link to our folder", "Tallimore/webview", ourLinkToOurFolder, false, 0700},
      {"Tallimore a link of another account to our folder", "Tallimore",
       [](const fs::path &folder, const fs::path &elsewhere) {
         fs::create_directory_symlink(elsewhere, folder);
         giveToNobody(folder);
       },
       true},
      {"app our link to another account's folder", "Tallimore/app",
       [](const fs::path &folder, const fs::path &elsewhere) {
         fs::create_directories(folder.parent_path());
         fs::create_directory_symlink(elsewhere, folder);
         giveToNobody(elsewhere);
       },
       true},
      {"app another account's", "Tallimore/app", othersFolder(0755), true},
      {"app another account's, writable by all", "Tallimore/app", othersFolder(0777), true},
      {"webview another account's, private", "Tallimore/webview", othersFolder(0700), true},
      {"webview a file", "Tallimore/webview",
       [](const fs::path &folder, const fs::path &) {
         fs::create_directories(folder.parent_path());
         test::writeFile(folder, "not a folder");
       },
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder temp;
    const fs::path base = temp.path() / "base";
    const fs::path folder = base / c.folder;
    const fs::path elsewhere = temp.path() / "elsewhere";
    fs::create_directories(base);
    fs::create_directory(elsewhere);
    ::chmod(elsewhere.c_str(), 0755);
    c.plant(folder, elsewhere);
    const mode_t planted = modeOf(folder);
    const bool pageBelow = fs::path(c.folder) != "Tallimore/webview";

    FakeHost host;
    host.engineStarts = false;
    startUp(host, base.native(), embeddedPage(), test::claimProfile);
    if (c.refused) {
      EXPECT_EQ(joined(host.log), writeFailure(base, c.folder));
      EXPECT_EQ(modeOf(folder), planted);
      EXPECT_TRUE(fs::is_empty(elsewhere));
      if (pageBelow) {
        EXPECT_EQ(pageFilesUnder(temp.path()), std::vector<fs::path>{});
      }
    } else {
      EXPECT_EQ(host.log, std::vector<std::string>{"create"});
      EXPECT_EQ(test::readFile(base / "Tallimore" / "app" / "index.html"), embeddedPage());
      EXPECT_EQ(modeOf(fs::canonical(folder)), c.modeAfter);
    }
  }
}

// The data folder and every folder above it: another account that owns one, or can write
// into one, could swap its own Tallimore folder in after the checks. Such a data folder
// is refused, naming the folder at fault; root's sticky folders (as /tmp) are fine.
TEST(FolderRules, DataFolderWhereNobodyElseCanSwapFolders) {
  if (!asRoot())
    GTEST_SKIP() << needsRoot;
  struct Case {
    const char *name;
    std::function<void(const fs::path &shared, const fs::path &base)> plant;
    bool baseAtFault; // else the folder above it, or none when the start goes on
    bool refused = true;
  };
  const Case cases[] = {
      {"the data folder another account's",
       [](const fs::path &, const fs::path &base) { giveToNobody(base); }, true},
      {"the folder above it another account's, sticky",
       [](const fs::path &shared, const fs::path &) {
         giveToNobody(shared);
         ::chmod(shared.c_str(), 01777);
       },
       false},
      {"the data folder writable by all, not sticky",
       [](const fs::path &, const fs::path &base) { ::chmod(base.c_str(), 0777); }, true},
      {"the data folder writable by a group of other accounts",
       [](const fs::path &, const fs::path &base) {
         ASSERT_EQ(::chown(base.c_str(), 0, test::nobodyId), 0);
         ::chmod(base.c_str(), 0775);
       },
       true},
      {"the data folder root's, writable by all, sticky (as /tmp)",
       [](const fs::path &, const fs::path &base) { ::chmod(base.c_str(), 01777); }, false, false},
      {"the data folder writable by our own private group",
       [](const fs::path &, const fs::path &base) { ::chmod(base.c_str(), 0775); }, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const TempFolder temp;
    const fs::path shared = temp.path() / "shared";
    const fs::path base = shared / "data";
    fs::create_directories(base);
    c.plant(shared, base);
    FakeHost host;
    host.engineStarts = false;
    startUp(host, base.native(), embeddedPage(), test::claimProfile);
    if (c.refused) {
      EXPECT_EQ(joined(host.log), writeFailure(c.baseAtFault ? base : shared, ""));
      EXPECT_TRUE(fs::is_empty(base));
    } else {
      EXPECT_EQ(host.log, std::vector<std::string>{"create"});
    }
  }
}

// A link in the data folder's path that was not there when the path was resolved (the
// platform resolves it once) is not followed.
TEST(FolderRules, LinkInTheResolvedPath) {
  const TempFolder temp;
  fs::create_directories(temp.path() / "real" / "data");
  fs::create_directory_symlink(temp.path() / "real", temp.path() / "link");
  FakeHost host;
  startUp(host, (temp.path() / "link" / "data").native(), embeddedPage(), test::claimProfile);
  EXPECT_EQ(joined(host.log), writeFailure(temp.path() / "link", ""));
  EXPECT_TRUE(fs::is_empty(temp.path() / "real" / "data"));
}

// The base folder is resolved to its real path once, so that the paths used after the
// checks are the ones checked; a part that does not exist yet is kept as it is.
TEST(BaseFolder, ResolvedToItsRealPath) {
  const TempFolder temp;
  fs::create_directory(temp.path() / "real");
  fs::create_directory_symlink(temp.path() / "real", temp.path() / "link");
  const test::ChildResult child = test::runInChild(
      [&] {
        ::setenv("XDG_DATA_HOME", (temp.path() / "link" / "new" / "data").c_str(), 1);
        return baseFolder();
      },
      false);
  ASSERT_TRUE(child.completed) << child.error;
  EXPECT_EQ(child.output, (temp.path() / "real" / "new" / "data").native());
}

// With no full base folder (on Windows: neither LocalAppData nor a temporary folder)
// the write is refused with the message: nothing is made in the folder the program
// happens to have been started in.
TEST(DeployFails, BaseFolderNotAFullPath) {
  const TempFolder temp;
  const test::ChildResult child = startUpInChild("", {.prepare = [&] {
                                                   if (::chdir(temp.path().c_str()) != 0)
                                                     throw std::runtime_error("chdir failed");
                                                 }});
  ASSERT_TRUE(child.completed) << child.error;
  EXPECT_EQ(child.output, "msg Could not write app files to Tallimore/app\n");
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

// The control for the two cases below: nobody can deploy into a folder of its own, so
// their failures come from the permission bits and nothing else.
TEST(DeployAsNobody, SucceedsInItsOwnFolder) {
  if (!asRoot())
    GTEST_SKIP() << needsRoot;
  const TempFolder temp;
  const fs::path base = sharedFolder(temp) / "own";
  fs::create_directory(base);
  giveToNobody(base);
  const test::ChildResult child =
      startUpInChild(base.native(), {.asNobody = true, .engineStarts = false});
  if (child.cannotDrop)
    GTEST_SKIP() << child.error;
  ASSERT_TRUE(child.completed) << child.error;
  EXPECT_EQ(child.output, "create\n");
  EXPECT_EQ(test::readFile(base / "Tallimore" / "app" / "index.html"), embeddedPage());
}

TEST(DeployAsNobody, UnwritableFolder) {
  if (!asRoot())
    GTEST_SKIP() << needsRoot;
  const TempFolder temp;
  const fs::path base = sharedFolder(temp);
  expectWriteFailsAsNobody(base, "Tallimore");
  if (IsSkipped())
    return;
  EXPECT_FALSE(fs::exists(base / "Tallimore"));
}

TEST(DeployAsNobody, ReadOnlyPageFile) {
  if (!asRoot())
    GTEST_SKIP() << needsRoot;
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
// not a half-written page reported as written, and the page written before stays whole.
TEST(DeployFails, ShortWriteLeavesTheOldPage) {
  const TempFolder temp;
  const fs::path pageFolder = temp.path() / "Tallimore" / "app";
  fs::create_directories(pageFolder);
  test::writeFile(pageFolder / "index.html", "old page");
  const test::ChildResult child =
      startUpInChild(temp.path().native(), {.prepare =
                                                [] {
                                                  std::signal(SIGXFSZ, SIG_IGN);
                                                  const rlimit limit{4096, 4096};
                                                  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                                                    throw std::runtime_error("setrlimit failed");
                                                },
                                            .page = std::string(256 * 1024, 'p')});
  ASSERT_TRUE(child.completed) << child.error;
  EXPECT_EQ(child.output, writeFailure(temp.path()));
  EXPECT_EQ(test::readFile(pageFolder / "index.html"), "old page");
  EXPECT_EQ(std::distance(fs::directory_iterator(pageFolder), fs::directory_iterator()), 1)
      << "the unfinished page was left behind";
}

// A page file that is a hard link to some other file is replaced; the other file keeps
// what it had.
TEST(Deploy, HardLinkedPageIsReplacedNotWrittenThrough) {
  const TempFolder temp;
  const fs::path page = temp.path() / "Tallimore" / "app" / "index.html";
  const fs::path elsewhere = temp.path() / "elsewhere.txt";
  fs::create_directories(page.parent_path());
  test::writeFile(elsewhere, "someone's file");
  fs::create_hard_link(elsewhere, page);
  FakeHost host;
  host.engineStarts = false;
  startUp(host, temp.path().native(), embeddedPage(), test::claimProfile);
  EXPECT_EQ(host.log, std::vector<std::string>{"create"});
  EXPECT_EQ(test::readFile(page), embeddedPage());
  EXPECT_EQ(test::readFile(elsewhere), "someone's file");
}

} // namespace
} // namespace tallimore
