// POSIX side of the launcher outside the window host: the XDG data folder, and the page
// written through file descriptors from the base folder down, so that nothing another
// account planted in a shared folder (a symbolic link, a folder of theirs) is used.
#include "platform.hpp"

#include "core.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tallimore {

const PathStyle nativePathStyle = PathStyle::Posix;

namespace {
std::optional<std::string> environmentValue(const char *name) {
  const char *value = std::getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

// A file descriptor, closed when it goes out of scope (or by close(), which reports).
class Fd {
public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  Fd(Fd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd &operator=(Fd &&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

private:
  int fd_;
};

// The base folder, made with any missing parents. It and its parents are taken as they
// are (links followed): they are the user's, or a system folder such as /tmp.
Fd openBase(const std::string &base) {
  for (std::size_t end = base.find('/', 1); end != std::string::npos; end = base.find('/', end + 1))
    ::mkdir(base.substr(0, end).c_str(),
            0755); // an existing folder is fine; other failures show below
  ::mkdir(base.c_str(), 0755);
  return Fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The folder `name` inside `parent`, made if missing, and opened only when it is a real
// folder (not a symbolic link) of this account that nobody else can write into. Our own
// folder always passes: it is made asking for 755, and a umask only removes bits.
Fd ownFolderAt(const Fd &parent, const char *name) {
  if (::mkdirat(parent.get(), name, 0755) != 0 && errno != EEXIST)
    return Fd();
  Fd folder(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Fd();
  return folder;
}

bool writeAll(const Fd &file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}
} // namespace

// WebKit takes file paths as text: with bytes that are not UTF-8 it gets no page URL and
// puts its profile in the current folder. The page's local storage is an SQLite database
// whose journal, the longest path the engine makes, SQLite opens only up to 512 bytes;
// past that, edits are silently not kept. (PATH_MAX is far above that limit.)
bool engineCanUse(const AppPaths &paths) {
  constexpr std::string_view longestStorageFile = "/localstorage/file__0.localstorage-journal";
  constexpr std::size_t storagePathLimit = 512;
  return isUtf8(paths.base) &&
         paths.userDataFolder.size() + longestStorageFile.size() <= storagePathLimit;
}

std::string baseFolder() {
  std::string temp = environmentValue("TMPDIR").value_or("");
  if (!isFullPath(temp, PathStyle::Posix))
    temp = "/tmp";
  return chooseXdgBase(environmentValue("XDG_DATA_HOME"), environmentValue("HOME"), temp);
}

bool writePage(const AppPaths &paths, std::string_view page) {
  // A relative path would land in whatever folder we started in.
  if (!isFullPath(paths.base, PathStyle::Posix))
    return false;

  const Fd baseFd = openBase(paths.base);
  if (!baseFd.valid())
    return false;
  const Fd appFd = ownFolderAt(baseFd, appFolderName);
  if (!appFd.valid())
    return false;
  const Fd pageFd = ownFolderAt(appFd, pageFolderName);
  if (!pageFd.valid())
    return false;

  // O_NOFOLLOW: a symbolic link fails. O_NONBLOCK: a FIFO fails instead of blocking (no
  // effect on plain files). Truncation waits until the file is known to be a plain file
  // of this account.
  Fd out(::openat(pageFd.get(), pageFileName,
                  O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
  if (!out.valid())
    return false;
  struct stat status {};
  const bool ok = ::fstat(out.get(), &status) == 0 && S_ISREG(status.st_mode) &&
                  status.st_uid == ::geteuid() && ::ftruncate(out.get(), 0) == 0 &&
                  writeAll(out, page);
  return out.close() && ok;
}

} // namespace tallimore
