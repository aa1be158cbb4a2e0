#include "posix_single_instance.hpp"

#include "posix_fd.hpp"

#include <glib-unix.h>
#include <glib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tallimore {
namespace {

constexpr std::size_t maxToken = 512;
constexpr int ackTimeoutMs = 5000;
constexpr guint knockPatienceMs = 500;
constexpr std::size_t maxPendingKnocks = 16;
constexpr auto connectPatience = std::chrono::seconds(3);

// The socket's address. A path longer than sockaddr_un can hold is reached through the
// folder's descriptor under /proc/self/fd, which `folder` keeps open meanwhile.
std::optional<sockaddr_un> socketAddress(const std::filesystem::path &path, Fd &folder) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string text = path.string();
  if (text.size() >= sizeof addr.sun_path) {
    folder.reset(open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0)
      return std::nullopt;
    text = "/proc/self/fd/" + std::to_string(folder.get()) + "/" + path.filename().string();
    if (text.size() >= sizeof addr.sun_path)
      return std::nullopt;
  }
  std::memcpy(addr.sun_path, text.data(), text.size());
  return addr;
}

// Reads one line (without its line feed) within `timeoutMs`; nothing on timeout,
// error, or a line longer than `limit`.
std::optional<std::string> readLine(int fd, std::size_t limit, int timeoutMs) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0)
      return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0)
      return std::nullopt;
    char buf[256];
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return std::nullopt;
    line.append(buf, static_cast<std::size_t>(n));
    if (const auto end = line.find('\n'); end != std::string::npos) {
      line.resize(end);
      return line;
    }
    if (line.size() > limit)
      return std::nullopt;
  }
}

// The token of a knock: "present", or "present <token>"; nothing for any other line.
std::optional<std::string> knockToken(std::string_view line) {
  constexpr std::string_view word = "present";
  if (line.substr(0, word.size()) != word)
    return std::nullopt;
  line.remove_prefix(word.size());
  if (line.empty())
    return std::string();
  if (line.front() != ' ')
    return std::nullopt;
  return std::string(line.substr(1));
}

// Activation tokens are printable ASCII; anything else is dropped rather than passed on.
std::string cleanToken(std::string token) {
  for (const char c : token)
    if (c < 0x21 || c > 0x7e)
      return {};
  return token.size() <= maxToken ? token : std::string();
}

} // namespace

InstanceGuard::InstanceGuard(const std::filesystem::path &profile)
    : lockPath_(profile.string() + ".lock"), socketPath_(profile.string() + ".sock") {
  Fd fd(open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0)
    return;
  int r;
  do
    r = flock(fd.get(), LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r == 0) {
    lockFd_ = fd.release();
    lock_ = Lock::held;
  } else if (errno == EWOULDBLOCK) {
    lock_ = Lock::heldElsewhere;
  }
}

InstanceGuard::~InstanceGuard() {
  knocks_.clear();
  if (watch_ != 0)
    g_source_remove(watch_);
  if (listenFd_ >= 0) {
    close(listenFd_);
    // Still holding the lock, so the socket is ours to remove.
    unlink(socketPath_.c_str());
  }
  if (lockFd_ >= 0)
    close(lockFd_); // releases the lock
}

void InstanceGuard::listen() {
  if (lockFd_ < 0 || watch_ != 0)
    return;
  Fd folder;
  const auto addr = socketAddress(socketPath_, folder);
  if (!addr)
    return;
  Fd sock(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (sock.get() < 0)
    return;
  // A socket left by a program that ended without cleaning up: the lock says that
  // program is gone, so the name is free.
  unlink(addr->sun_path);
  if (bind(sock.get(), reinterpret_cast<const sockaddr *>(&*addr), sizeof *addr) != 0 ||
      ::listen(sock.get(), 4) != 0)
    return;
  chmod(addr->sun_path, 0600);
  listenFd_ = sock.release();
  watch_ = g_unix_fd_add(
      listenFd_, G_IO_IN,
      [](gint, GIOCondition, gpointer self) -> gboolean {
        static_cast<InstanceGuard *>(self)->acceptKnock();
        return G_SOURCE_CONTINUE;
      },
      this);
}

struct InstanceGuard::Knock {
  InstanceGuard *guard;
  Fd peer;
  std::string line;
  guint readable = 0;
  guint expiry = 0;

  ~Knock() {
    if (readable != 0)
      g_source_remove(readable);
    if (expiry != 0)
      g_source_remove(expiry);
  }
};

void InstanceGuard::acceptKnock() {
  Fd peer(accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (peer.get() < 0 || knocks_.size() >= maxPendingKnocks)
    return;
  // Only the same user may bring the window forward.
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(peer.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || !isOurs(cred.uid))
    return;
  auto &knock = *knocks_.emplace_back(new Knock{this, std::move(peer), {}, 0, 0});
  knock.readable = g_unix_fd_add(
      knock.peer.get(), static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint, GIOCondition, gpointer data) -> gboolean {
        auto *k = static_cast<Knock *>(data);
        k->guard->readKnock(*k);
        return G_SOURCE_CONTINUE; // the knock removes its sources when forgotten
      },
      &knock);
  // A well-behaved knock arrives with the connection; a silent one is dropped.
  knock.expiry = g_timeout_add(
      knockPatienceMs,
      [](gpointer data) -> gboolean {
        auto *k = static_cast<Knock *>(data);
        k->expiry = 0;
        k->guard->forget(*k);
        return G_SOURCE_REMOVE;
      },
      &knock);
}

void InstanceGuard::readKnock(Knock &knock) {
  char buf[256];
  const ssize_t n = recv(knock.peer.get(), buf, sizeof buf, 0);
  if (n < 0 && (errno == EINTR || errno == EAGAIN))
    return;
  if (n <= 0)
    return forget(knock);
  knock.line.append(buf, static_cast<std::size_t>(n));
  const auto end = knock.line.find('\n');
  if (end == std::string::npos) {
    if (knock.line.size() > maxToken + 16)
      forget(knock);
    return;
  }
  auto token = knockToken(std::string_view(knock.line).substr(0, end));
  if (token && present_) {
    sendAll(knock.peer.get(), "ok\n");
    present_(cleanToken(std::move(*token)));
  }
  forget(knock);
}

void InstanceGuard::forget(const Knock &knock) {
  knocks_.remove_if([&](const std::unique_ptr<Knock> &k) { return k.get() == &knock; });
}

bool InstanceGuard::knock(const std::string &token) const {
  Fd folder;
  const auto addr = socketAddress(socketPath_, folder);
  if (!addr)
    return false;
  // The first start may hold the lock but not yet listen: retry for a while.
  const auto giveUp = std::chrono::steady_clock::now() + connectPatience;
  for (;;) {
    Fd sock(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (sock.get() < 0)
      return false;
    if (connect(sock.get(), reinterpret_cast<const sockaddr *>(&*addr), sizeof *addr) == 0) {
      const std::string clean = cleanToken(token);
      if (!sendAll(sock.get(), "present" + (clean.empty() ? "" : " " + clean) + "\n"))
        return false;
      const auto ack = readLine(sock.get(), 16, ackTimeoutMs);
      return ack && *ack == "ok";
    }
    if ((errno != ECONNREFUSED && errno != ENOENT && errno != EINTR) ||
        std::chrono::steady_clock::now() >= giveUp)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

} // namespace tallimore
