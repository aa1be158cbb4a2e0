// POSIX side of the launcher outside the window host: the XDG data folder, folders made
// with mode 755 and the page written with mode 644 without following symbolic links.
#include "platform.hpp"

#include "core.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tallimore {

namespace fs = std::filesystem;

namespace {
std::optional<std::string> environmentValue(const char *name) {
  const char *value = std::getenv(name);
  if (value == nullptr)
    return std::nullopt;
  return std::string(value);
}
} // namespace

fs::path baseFolder() {
  std::error_code error;
  fs::path temp = fs::temp_directory_path(error);
  if (error || !temp.is_absolute())
    temp = "/tmp";
  return chooseXdgBase(environmentValue("XDG_DATA_HOME"), environmentValue("HOME"), temp);
}

void createFolders(const fs::path &folder) {
  fs::path prefix;
  for (const fs::path &part : folder) {
    prefix /= part;
    if (prefix == prefix.root_path())
      continue;
    ::mkdir(prefix.c_str(), 0755); // an existing folder is fine; other failures show later
  }
}

bool writeFileNoFollow(const fs::path &file, std::string_view bytes) {
  // O_NOFOLLOW: a symbolic link at the last step fails. O_NONBLOCK: a FIFO planted there
  // fails instead of blocking (no effect on plain files). Truncation waits until the
  // file is known to be a plain file.
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  struct stat status {};
  bool ok = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::ftruncate(fd, 0) == 0;
  const char *next = bytes.data();
  std::size_t left = bytes.size();
  while (ok && left > 0) {
    const ssize_t written = ::write(fd, next, left);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0) {
      ok = false;
      break;
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::close(fd) != 0)
    ok = false;
  return ok;
}

} // namespace tallimore
