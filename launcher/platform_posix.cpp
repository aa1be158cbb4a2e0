// POSIX side of the launcher outside the window host: the XDG data folder, and the app's
// folders and page reached through file descriptors from the base folder down, so that
// nothing another account planted in a shared folder (a symbolic link, a folder of
// theirs) is used.
#include "core.hpp"

#include "posix_fd.hpp"

#include <cerrno>
#include <climits>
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
// are (links followed): they are the user's, or a system folder such as /tmp. A relative
// base would land in whatever folder the program was started in: refused.
Fd openBaseFolder(const AppPaths &paths) {
  const std::string &base = paths.base;
  if (!isFullPath(base, PathStyle::Posix))
    return Fd();
  for (std::size_t end = base.find('/', 1); end != std::string::npos; end = base.find('/', end + 1))
    ::mkdir(base.substr(0, end).c_str(), 0755); // an existing folder is fine; others show below
  ::mkdir(base.c_str(), 0755);
  return Fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

constexpr mode_t groupAndOthers = S_IRWXG | S_IRWXO;

// Another account (not in our group: that is the user's choice) may write into it.
bool othersCanWrite(const struct stat &status) { return (status.st_mode & S_IWOTH) != 0; }

// The folder entry `name` in `parent`, opened as a folder: a real folder as it is, a
// symbolic link of this account followed; nothing for a link of another account.
Fd openEntry(const Fd &parent, const char *name) {
  struct stat entry {};
  if (::fstatat(parent.get(), name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return Fd();
  if (S_ISLNK(entry.st_mode) && !isOurs(entry.st_uid))
    return Fd();
  const int follow = S_ISLNK(entry.st_mode) ? 0 : O_NOFOLLOW;
  return Fd(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | follow));
}

// Takes away the permission bits beyond `mode` that a umask such as 002 or 000 left on
// a folder of ours. A folder that others can write, in a folder that others can write,
// may hold what another account planted there: it is refused instead.
bool tightened(const Fd &folder, const struct stat &status, mode_t mode) {
  const mode_t excess = status.st_mode & groupAndOthers & ~mode;
  if (excess == 0)
    return true;
  struct stat parent {};
  const Fd parentFolder(::openat(folder.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (othersCanWrite(status) &&
      (!parentFolder.valid() || ::fstat(parentFolder.get(), &parent) != 0 ||
       othersCanWrite(parent)))
    return false;
  return ::fchmod(folder.get(), status.st_mode & 07777 & ~excess) == 0;
}

// The folder `name` inside `parent`, made with `mode` if missing, and opened only when it
// is a folder of this account (reached directly or through a link of this account),
// with its permission bits brought down to `mode`. A folder made here always passes: a
// umask only removes bits.
Fd ownFolderAt(const Fd &parent, const char *name, mode_t mode) {
  if (!parent.valid() || (::mkdirat(parent.get(), name, mode) != 0 && errno != EEXIST))
    return Fd();
  Fd folder = openEntry(parent, name);
  struct stat status {};
  if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      !isOurs(status.st_uid) || !tightened(folder, status, mode))
    return Fd();
  return folder;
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

std::string baseFolder() {
  std::string temp = environmentValue("TMPDIR").value_or("");
  if (!isFullPath(temp, PathStyle::Posix))
    temp = "/tmp";
  return chooseXdgBase(environmentValue("XDG_DATA_HOME"), environmentValue("HOME"), temp);
}

std::optional<std::string> writePage(const AppPaths &paths, std::string_view page) {
  // Reached through folder descriptors a page past PATH_MAX could be written, but no
  // program could open it by its path, nor remove it: nothing is made.
  if (paths.pageFile.size() >= PATH_MAX)
    return paths.pageFolder;
  const Fd base = openBaseFolder(paths);
  if (!base.valid()) // a relative base is named as the page folder it would have held
    return isFullPath(paths.base, PathStyle::Posix) ? paths.base : paths.pageFolder;
  const Fd appFolder = ownFolderAt(base, appFolderName, 0755);
  if (!appFolder.valid())
    return paths.appFolder;
  const Fd pageFolder = ownFolderAt(appFolder, pageFolderName, 0755);
  if (!pageFolder.valid() || !pageReplaceable(pageFolder))
    return paths.pageFolder;
  // The page is written whole to a new file and then renamed over the old one: a full
  // disk or a crash never leaves half a page, and a page file hard-linked to some other
  // file is replaced, never written through.
  auto [file, name] = newTemporaryFile(pageFolder);
  if (!file.valid())
    return paths.pageFolder;
  const bool written = writeAll(file.get(), page) && ::fsync(file.get()) == 0;
  if (file.close() && written &&
      ::renameat(pageFolder.get(), name.c_str(), pageFolder.get(), pageFileName) == 0)
    return std::nullopt;
  ::unlinkat(pageFolder.get(), name.c_str(), 0);
  return paths.pageFolder;
}

std::optional<std::string> makeProfileFolder(const AppPaths &paths) {
  const Fd appFolder = ownFolderAt(openBaseFolder(paths), appFolderName, 0755);
  if (!appFolder.valid())
    return paths.appFolder;
  if (!ownFolderAt(appFolder, userDataFolderName, 0700).valid())
    return paths.userDataFolder;
  return std::nullopt;
}

} // namespace tallimore
