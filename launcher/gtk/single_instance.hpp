// One window per profile. Two engine processes on one profile each keep their own copy
// of the page's local storage and the later writer silently wins, so a second start
// must not open the profile: it asks the running program to bring its window forward
// and leaves. The first start holds an exclusive lock on "<profile>.lock" for as long
// as it runs and listens on the Unix socket "<profile>.sock" beside it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace tallimore {

class InstanceGuard {
public:
  // Takes the profile's lock if nobody holds it. When the lock file cannot be made at
  // all (an unwritable folder), this start counts as the first one: there is nothing
  // to share with, and the engine will meet the same folder.
  explicit InstanceGuard(const std::filesystem::path &profile);
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard &) = delete;
  InstanceGuard &operator=(const InstanceGuard &) = delete;

  // True when this process is the one that may open the profile.
  bool first() const { return lockFd_ >= 0 || !contended_; }

  // First start: from now on, every later start that knocks makes the GLib main loop
  // call `present` with the later start's activation token (may be empty).
  void listen(std::function<void(const std::string &token)> present);

  // Later start: asks the first one to present its window, handing over `token` (the
  // desktop's startup/activation id, so the window may take the focus). True when the
  // running program acknowledged within a few seconds.
  bool knock(const std::string &token) const;

private:
  std::filesystem::path lockPath_;
  std::filesystem::path socketPath_;
  int lockFd_ = -1;
  bool contended_ = false;
  int listenFd_ = -1;
  unsigned watch_ = 0;
  std::function<void(const std::string &)> present_;

  void answerKnock();
};

} // namespace tallimore
