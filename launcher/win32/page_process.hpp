// What the window does when the engine's page process fails: pure rules over a clock in
// milliseconds, so that they are checked on any system.
//
// A page process that ended is replaced by the engine with an error page: the page is
// loaded again, unless it ended again this soon after the last reload, when reloading
// would only go round in circles. A page process that hangs may come back by itself (a
// busy system); the engine says so again every few seconds for as long as it stays hung,
// so the user is asked whether to reload only once the hang has lasted a while, and in
// one box at a time.
#pragma once

#include <cstdint>

namespace tallimore::win32 {

class PageProcessWatch {
public:
  // A page process that ends this soon after the last reload is not reloaded again.
  static constexpr std::uint64_t reloadPause = 5000;
  // How long a hang lasts before the user is asked.
  static constexpr std::uint64_t askAfter = 15000;
  // Reports this far apart belong to two hangs: the page answered in between.
  static constexpr std::uint64_t hangGap = 12000;

  enum class Step { Wait, Reload, Ask, GiveUp };

  // The page process ended at `now`: Reload, or GiveUp when it ended again soon after
  // the last reload.
  Step exited(std::uint64_t now) {
    if (reloaded_ && now - lastReload_ < reloadPause)
      return Step::GiveUp;
    reload(now);
    return Step::Reload;
  }

  // The engine reported the page process unresponsive at `now`: Ask once the hang has
  // lasted askAfter, and not again while the question is open; Wait otherwise.
  Step unresponsive(std::uint64_t now) {
    if (asking_)
      return Step::Wait;
    if (!hung_ || now - lastReport_ > hangGap) {
      hung_ = true;
      hangStart_ = now;
    }
    lastReport_ = now;
    if (now - hangStart_ < askAfter)
      return Step::Wait;
    asking_ = true;
    return Step::Ask;
  }

  // The user answered at `now`: with `reload`, the page is loaded again; otherwise the
  // hang is timed afresh from the next report, so the question comes back only after
  // another askAfter.
  void answered(std::uint64_t now, bool reload) {
    asking_ = false;
    hung_ = false;
    if (reload)
      this->reload(now);
  }

private:
  void reload(std::uint64_t now) {
    reloaded_ = true;
    lastReload_ = now;
    hung_ = false;
  }

  bool reloaded_ = false;
  std::uint64_t lastReload_ = 0;
  bool hung_ = false;
  std::uint64_t hangStart_ = 0;
  std::uint64_t lastReport_ = 0;
  bool asking_ = false;
};

} // namespace tallimore::win32
