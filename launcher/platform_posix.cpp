// The POSIX side of the launcher outside the window: everything core.hpp asks of a
// platform. The process runs in a session of its own (posix_own_session.hpp); the XDG
// data folder, and the app's folders and page reached through file descriptors from the
// root down, so that nothing another account planted or swapped in (a symbolic link, a
// folder of theirs) is used; one instance per profile (posix_single_instance.hpp).
#include "core.hpp"

#include "app_info.hpp"
#include "posix_fd.hpp"
#include "posix_own_session.hpp"
#include "posix_profile_claim.hpp"
#include "posix_single_instance.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <iostream>
#include <memory>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimore {

const PathStyle nativePathStyle = PathStyle::Posix;

void prepareProcess() {
  // WebKit opens a remote inspector to anyone who sets these. Cleared before GTK or GLib's
  // D-Bus start threads: changing the environment is not safe once another thread runs.
  ::unsetenv("WEBKIT_INSPECTOR_SERVER");
  ::unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  continueInOwnSession();
}

void tellUser(const std::string &text, bool mistake) {
  std::fputs(text.c_str(), mistake ? stderr : stdout);
}

namespace {
std::optional<std::string> environmentValue(const char *name) {
  const char *value = std::getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}

// Whether the group of a folder is this account's own: named after the account and with
// no other member (the private group many systems give each user), so that its write
// bit opens the folder to nobody else.
bool isPrivateGroup(gid_t gid) {
  const passwd *user = ::getpwuid(::geteuid());
  const group *grp = ::getgrgid(gid);
  if (!user || !grp || std::strcmp(grp->gr_name, user->pw_name) != 0)
    return false;
  for (char **member = grp->gr_mem; *member; ++member)
    if (std::strcmp(*member, user->pw_name) != 0)
      return false;
  return true;
}

// Another account may write into the folder.
bool othersCanWrite(const struct stat &status) {
  return (status.st_mode & S_IWOTH) != 0 ||
         ((status.st_mode & S_IWGRP) != 0 && !isPrivateGroup(status.st_gid));
}

// A folder on the way to the app's folders is safe when no other account could swap
// what lies inside it: it is root's or ours, and nobody else can write into it, unless it
// is root's and sticky, as /tmp is.
bool nobodyElseCanSwapIn(const struct stat &status) {
  const bool rootOrOurs = status.st_uid == 0 || isOurs(status.st_uid);
  const bool rootSticky = status.st_uid == 0 && (status.st_mode & S_ISVTX) != 0;
  return S_ISDIR(status.st_mode) && rootOrOurs && (!othersCanWrite(status) || rootSticky);
}

// Opens the folder at the full path `path` from the root down, one folder at a time and
// never through a link, making missing ones (755 asked), and checks every folder on the
// way (itself included); on a refusal `fault` names the folder at fault. The path is a real one
// (links resolved), so a link met here was put in after it was resolved.
Fd openSafeFolder(const std::string &path, std::string &fault) {
  Fd folder(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  std::string walked = "/";
  std::size_t start = 1;
  for (;;) {
    struct stat status {};
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0 || !nobodyElseCanSwapIn(status)) {
      fault = walked;
      return Fd();
    }
    while (start < path.size() && path[start] == '/')
      ++start;
    if (start >= path.size())
      return folder;
    const std::size_t end = std::min(path.find('/', start), path.size());
    walked = path.substr(0, end);
    const std::string name = path.substr(start, end - start);
    ::mkdirat(folder.get(), name.c_str(), 0755); // an existing folder is fine
    folder =
        Fd(::openat(folder.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    start = end + 1;
  }
}

// The real path of an open folder.
std::optional<std::string> realPathOf(const Fd &folder) {
  char buffer[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(folder.get());
  const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
    return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(length));
}

constexpr mode_t groupAndOthers = S_IRWXG | S_IRWXO;

// The folder entry `name` in `parent`, opened as a folder: a real folder as it is, a
// symbolic link of this account followed; nothing for a link of another account.
// A link's target must lie where nobody else can swap it either.
Fd openEntry(const Fd &parent, const char *name) {
  struct stat entry {};
  if (::fstatat(parent.get(), name, &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return Fd();
  if (!S_ISLNK(entry.st_mode))
    return Fd(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  Fd target(::openat(parent.get(), name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::optional<std::string> real = target.valid() ? realPathOf(target) : std::nullopt;
  std::string fault;
  if (!isOurs(entry.st_uid) || !real || !openSafeFolder(*real, fault).valid())
    return Fd();
  return target;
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

// The app's folder, reached from the root down: the base folder made with any missing
// parents, then the app folder (755 asked), each checked as openSafeFolder and ownFolderAt
// say. On a refusal `fault` names the folder at fault: the base or one on its way, or the
// app folder.
Fd openAppFolder(const AppPaths &paths, std::string &fault) {
  const Fd base = openSafeFolder(paths.base, fault);
  if (!base.valid())
    return Fd();
  Fd appFolder = ownFolderAt(base, appFolderName, 0755);
  if (!appFolder.valid())
    fault = paths.appFolder;
  return appFolder;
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

// Resolved to its real path once (its longest existing part; the rest is made later):
// everything after (the checks, the page, the lock, the profile, the page's address) uses
// that path, so what was checked is what is used.
std::string baseFolder() {
  std::string temp = environmentValue("TMPDIR").value_or("");
  if (!isFullPath(temp, PathStyle::Posix))
    temp = "/tmp";
  const std::string base =
      chooseXdgBase(environmentValue("XDG_DATA_HOME"), environmentValue("HOME"), temp);
  std::string existing = base;
  std::string rest;
  for (;;) {
    if (char *real = ::realpath(existing.empty() ? "/" : existing.c_str(), nullptr)) {
      const std::string resolved = real + rest;
      std::free(real);
      return normalisePath(resolved, PathStyle::Posix);
    }
    const std::size_t cut = existing.rfind('/');
    if (cut == std::string::npos)
      return base;
    rest = existing.substr(cut) + rest;
    existing.resize(cut);
  }
}

std::optional<std::string> writePage(const AppPaths &paths, std::string_view page) {
  // A relative base would land in whatever folder the program was started in. Reached
  // through folder descriptors a page past PATH_MAX could be written, but no program could
  // open it by its path, nor remove it. Either way nothing is made.
  if (!isFullPath(paths.base, PathStyle::Posix) || paths.pageFile.size() >= PATH_MAX)
    return paths.pageFolder;
  std::string fault;
  const Fd appFolder = openAppFolder(paths, fault);
  if (!appFolder.valid())
    return fault;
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
  std::string fault;
  const Fd appFolder = openAppFolder(paths, fault);
  if (!appFolder.valid())
    return fault;
  if (!ownFolderAt(appFolder, userDataFolderName, 0700).valid())
    return paths.userDataFolder;
  return std::nullopt;
}

namespace {
// The guard of the profile this process claimed, held until the process exits.
std::unique_ptr<InstanceGuard> &heldGuard() {
  static std::unique_ptr<InstanceGuard> guard;
  return guard;
}

// The desktop's token for this start, if it gave one (Wayland, then X11).
std::string activationToken() {
  for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"})
    if (const char *value = std::getenv(name); value && *value)
      return value;
  return {};
}
} // namespace

ProfileClaim claimProfile(const AppPaths &paths) {
  auto guard = std::make_unique<InstanceGuard>(paths.userDataFolder);
  switch (guard->lock()) {
  case InstanceGuard::Lock::held:
    guard->listen();
    heldGuard() = std::move(guard);
    return ProfileClaim::Ours;
  case InstanceGuard::Lock::heldElsewhere:
    // Still no second window when the running one does not answer: two engines on one
    // profile lose edited rates.
    if (!guard->knock(activationToken()))
      std::cerr << app_info::name << " is already running but did not answer." << std::endl;
    return ProfileClaim::HandedToRunningInstance;
  case InstanceGuard::Lock::unavailable:
    break;
  }
  return ProfileClaim::CannotBeTaken;
}

void whenAskedToPresent(std::function<void(const std::string &token)> present) {
  if (const auto &guard = heldGuard())
    guard->whenKnocked(std::move(present));
}

} // namespace tallimore
