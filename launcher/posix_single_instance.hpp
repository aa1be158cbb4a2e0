// One window per profile. Two engine processes on one profile each keep their own copy
// of the page's local storage and the later writer silently wins, so a second start
// must not open the profile: it asks the running program to bring its window forward
// and leaves. The first start holds an exclusive lock on "<profile>.lock" for as long
// as it runs and listens on the Unix socket "<profile>.sock" beside it.
#pragma once

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace tallimore {

class InstanceGuard {
public:
  enum class Lock {
    held,          // this process may open the profile
    heldElsewhere, // a running program has it
    unavailable,   // no lock could be taken (an unwritable folder): nobody may open it,
                   // since a second start could not tell
  };

  // Takes the profile's lock if nobody holds it.
  explicit InstanceGuard(const std::filesystem::path &profile);
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard &) = delete;
  InstanceGuard &operator=(const InstanceGuard &) = delete;

  Lock lock() const { return lock_; }

  // First start: from now on later starts can knock; the GLib main loop answers them,
  // each knock as its line arrives, so that a peer that connects and stays silent never
  // holds up the window.
  void listen();

  // What a knock does: call `present` with the later start's activation token (may be
  // empty). Without it (none yet, or an empty function) a knock is not acknowledged.
  void whenKnocked(std::function<void(const std::string &token)> present) {
    present_ = std::move(present);
  }

  // Later start: asks the first one to present its window, handing over `token` (the
  // desktop's startup/activation id, so the window may take the focus). True when the
  // running program acknowledged within a few seconds.
  bool knock(const std::string &token) const;

private:
  std::filesystem::path lockPath_;
  std::filesystem::path socketPath_;
  int lockFd_ = -1;
  Lock lock_ = Lock::unavailable;
  int listenFd_ = -1;
  unsigned watch_ = 0;
  std::function<void(const std::string &)> present_;
  struct Knock; // a connection whose line has not yet arrived
  std::list<std::unique_ptr<Knock>> knocks_;

  void acceptKnock();
  void readKnock(Knock &knock);
  void forget(const Knock &knock);
};

} // namespace tallimore
