// File descriptors on POSIX: one owner that closes them, writes that finish, and the one
// rule for what belongs to this account.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace tallimore {

// A file descriptor, closed when it goes out of scope (or by close(), which reports).
class Fd {
public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd &) = delete;
  Fd &operator=(const Fd &) = delete;
  Fd(Fd &&other) noexcept : fd_(other.release()) {}
  Fd &operator=(Fd &&other) noexcept {
    reset(other.release());
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd = -1) {
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = fd;
  }
  // Closes now; false when the system reports that the data may not all have arrived.
  bool close() { return ::close(release()) == 0; }

private:
  int fd_ = -1;
};

// Whether a file or a peer with owner `uid` is this account's. The effective user: it is
// the one that owns what this process makes, and the one a socket peer's SO_PEERCRED
// names, so the rule holds the same way for both (also in a set-user-id program).
inline bool isOurs(uid_t uid) { return uid == ::geteuid(); }

namespace detail {
// Hands `bytes` to `put` until all are taken; a signal's interruption is retried, any
// other failure (or no progress) ends it.
template <typename Put> bool putAll(std::string_view bytes, Put put) {
  while (!bytes.empty()) {
    const ssize_t taken = put(bytes.data(), bytes.size());
    if (taken < 0 && errno == EINTR)
      continue;
    if (taken <= 0)
      return false;
    bytes.remove_prefix(static_cast<std::size_t>(taken));
  }
  return true;
}
} // namespace detail

// Writes every byte to a file or pipe.
inline bool writeAll(int fd, std::string_view bytes) {
  return detail::putAll(
      bytes, [fd](const char *data, std::size_t size) { return ::write(fd, data, size); });
}

// Sends every byte on a socket; a peer that has gone gives false, not SIGPIPE.
inline bool sendAll(int fd, std::string_view bytes) {
  return detail::putAll(bytes, [fd](const char *data, std::size_t size) {
    return ::send(fd, data, size, MSG_NOSIGNAL);
  });
}

} // namespace tallimore
