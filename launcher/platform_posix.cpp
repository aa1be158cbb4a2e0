// POSIX side of the launcher outside the window host: the XDG data folder, and the app's
// folders and page reached through file descriptors from the base folder down, so that
// nothing another account planted in a shared folder (a symbolic link, a folder of
// theirs) is used.
#include "platform.hpp"

#include "posix_fd.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimore {

const PathStyle nativePathStyle = PathStyle::Posix;

namespace {
std::optional<std::string> environmentValue(const char *name) {
  const char *value = std::getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

// The base folder, made with any missing parents. It and its parents are taken as they
// are (links followed): they are the user's, or a system folder such as /tmp.
Fd openBase(const std::string &base) {
  for (std::size_t end = base.find('/', 1); end != std::string::npos; end = base.find('/', end + 1))
    ::mkdir(base.substr(0, end).c_str(), 0755); // an existing folder is fine; others show below
  ::mkdir(base.c_str(), 0755);
  return Fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The folder `name` inside `parent`, made with `mode` if missing, and opened only when it
// is a real folder (not a symbolic link) of this account that nobody else can write
// into. A folder made here always passes: a umask only removes bits.
Fd ownFolderAt(const Fd &parent, const char *name, mode_t mode) {
  if (!parent.valid() || (::mkdirat(parent.get(), name, mode) != 0 && errno != EEXIST))
    return Fd();
  Fd folder(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      !isOurs(status.st_uid) || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return Fd();
  return folder;
}

// B/Tallimore, with B made if missing. A relative base would land in whatever folder the
// program was started in: refused.
Fd openAppFolder(const AppPaths &paths) {
  if (!isFullPath(paths.base, PathStyle::Posix))
    return Fd();
  return ownFolderAt(openBase(paths.base), appFolderName, 0755);
}

// What stands at the page file's name may be replaced: nothing, or a plain file of this
// account that it may write (a page made read-only stays as it is). A link, a FIFO or a
// folder there is refused too, rather than silently replaced.
bool pageReplaceable(const Fd &pageFolder) {
  struct stat status {};
  if (::fstatat(pageFolder.get(), pageFileName, &status, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT;
  return S_ISREG(status.st_mode) && isOurs(status.st_uid) &&
         ::faccessat(pageFolder.get(), pageFileName, W_OK, AT_EACCESS) == 0;
}

// A new file beside the page, named ".index.html-<pid>-<attempt>". Only this account can
// write into the folder, so a predictable name is safe; one left by an earlier run that
// had the same process id is stepped over.
std::pair<Fd, std::string> newTemporaryFile(const Fd &folder) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[48];
    std::snprintf(name, sizeof name, ".%s-%ld-%d", pageFileName, static_cast<long>(::getpid()),
                  attempt);
    Fd file(
        ::openat(folder.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.valid() || errno != EEXIST)
      return {std::move(file), name};
  }
  return {};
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
  const Fd pageFolder = ownFolderAt(openAppFolder(paths), pageFolderName, 0755);
  if (!pageFolder.valid() || !pageReplaceable(pageFolder))
    return false;
  // The page is written whole to a new file and then renamed over the old one: a full
  // disk or a crash never leaves half a page, and a page file hard-linked to some other
  // file is replaced, never written through.
  auto [file, name] = newTemporaryFile(pageFolder);
  if (!file.valid())
    return false;
  const bool written = writeAll(file.get(), page) && ::fsync(file.get()) == 0;
  if (file.close() && written &&
      ::renameat(pageFolder.get(), name.c_str(), pageFolder.get(), pageFileName) == 0)
    return true;
  ::unlinkat(pageFolder.get(), name.c_str(), 0);
  return false;
}

bool makeProfileFolder(const AppPaths &paths) {
  return ownFolderAt(openAppFolder(paths), userDataFolderName, 0700).valid();
}

} // namespace tallimore
