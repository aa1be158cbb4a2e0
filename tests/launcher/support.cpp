/*
 * Implements the fakes and helpers behind the launcher tests. FakeHost hands out a FakeView that
 * writes each call into the host's log and can throw at a chosen step, while claimProfile answers
 * from the global fakeClaim. TempFolder gives a test its own directory and removes it again.
 * runInChild forks, runs the body in the child, takes its text back through a pipe and turns the
 * exit status into a ChildResult.
 */
#include "support.hpp"

#include "posix_fd.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace tallimore::test {

// Shared by all tests of the program, so a test that changes the answer must put the default back
// for those after it.
FakeClaim fakeClaim;

ProfileClaim claimProfile(const AppPaths &paths) {
  fakeClaim.asked = paths;
  return fakeClaim.answer;
}

namespace fs = std::filesystem;

namespace {
class FakeView final : public WebView {
public:
  explicit FakeView(FakeHost &host) : host_(host) {}
  ~FakeView() override { host_.log.push_back("release"); }
  void setSize(int width, int height, SizeHint hint) override {
    step("setSize " + std::to_string(width) + " " + std::to_string(height) + " " +
             std::to_string(static_cast<int>(hint)),
         "setSize");
  }
  void navigate(const std::string &url) override { step("navigate " + url, "navigate"); }
  void run() override { step("run", "run"); }
  void destroy() override { step("destroy", "destroy"); }

private:
  // The entry is logged before the throw, so a failing step still shows in the log. The bare name
  // is compared, so "setSize" matches whatever the sizes are.
  void step(const std::string &entry, const std::string &name) {
    host_.log.push_back(entry);
    if (host_.throwIn == name)
      throw std::runtime_error(name);
  }
  FakeHost &host_;
};
} // namespace

std::unique_ptr<WebView> FakeHost::create(const WindowSettings &s) {
  log.push_back("create");
  settings = s;
  if (!engineStarts)
    return nullptr;
  // The view keeps a reference to this host and logs even from its destructor, so the host must
  // outlive it.
  return std::make_unique<FakeView>(*this);
}

TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "tallimore-test-XXXXXX").string();
  // mkdtemp writes the final name over the X's, which is why it gets the string's own buffer.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  path_ = pattern;
}

// Only calls that report through `error`: a destructor that threw (say, because a file
// vanished meanwhile) would end the whole test program.
TempFolder::~TempFolder() {
  std::error_code error;
  // Undo read-only bits the tests set, so that removing works for any user.
  for (auto it = fs::recursive_directory_iterator(path_, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code entryError;
    // Setting permissions follows links, so links are skipped to leave folders outside the tree
    // alone. The bits are added before the increment that enters the folder.
    if (!it->is_symlink(entryError) && it->is_directory(entryError))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, entryError);
  }
  fs::remove_all(path_, error);
}

std::string readFile(const fs::path &file) {
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path &file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out a late write error, which the stream's destructor would swallow.
  if (!out.flush())
    throw std::runtime_error("cannot write " + file.string());
}

namespace {
// Exit codes of the child, besides 0 (body returned).
constexpr int childCouldNotDrop = 3;
constexpr int childThrew = 4;

[[noreturn]] void childMain(int out, const std::function<std::string()> &body, bool asNobody) {
  if (asNobody && ::geteuid() == 0) {
    // Groups go first and the user last: once the user is no longer root, the process may not
    // change its groups.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(nobodyId, nobodyId, nobodyId) != 0 ||
        ::setresuid(nobodyId, nobodyId, nobodyId) != 0) {
      writeAll(out, std::string("cannot become nobody: ") + std::strerror(errno));
      ::_exit(childCouldNotDrop);
    }
  }
  try {
    writeAll(out, body());
  } catch (const std::exception &e) {
    writeAll(out, e.what());
    ::_exit(childThrew);
  }
  ::_exit(0);
}
} // namespace

ChildResult runInChild(const std::function<std::string()> &body, bool asNobody) {
  int fds[2];
  ChildResult result;
  if (::pipe(fds) != 0) {
    result.error = "pipe failed";
    return result;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    result.error = "fork failed";
    return result;
  }
  if (pid == 0) {
    ::close(fds[0]);
    // Never returns: the child leaves by _exit, so it does not run the destructors of the parent's
    // objects, such as a TempFolder.
    childMain(fds[1], body, asNobody);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  // The pipe is emptied before waiting, since a child with more text than the pipe holds would
  // block and never exit.
  for (;;) {
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  pid_t waited;
  while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited < 0) {
    result.error = std::string("waitpid failed: ") + std::strerror(errno);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    result.completed = true;
    result.output = text;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == childCouldNotDrop) {
    result.cannotDrop = true;
    result.error = text;
  } else if (WIFEXITED(status)) {
    result.error = "child exited with " + std::to_string(WEXITSTATUS(status)) + ": " + text;
  } else {
    result.error = "child ended by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

} // namespace tallimore::test
