// Windows' names for the keys that reload the page (the rule itself: ../reload_rule.hpp).
#pragma once

#include "reload_rule.hpp"

namespace tallimore::win32 {

// Virtual-key codes (winuser.h), here so that the rule is checked on any system.
inline constexpr unsigned virtualKeyF5 = 0x74;
inline constexpr unsigned virtualKeyR = 0x52;
inline constexpr unsigned virtualKeyBrowserRefresh = 0xA8;

constexpr bool isReloadKey(unsigned virtualKey, bool ctrl, bool alt) {
  const ReloadKey key = virtualKey == virtualKeyF5               ? ReloadKey::F5
                        : virtualKey == virtualKeyR              ? ReloadKey::R
                        : virtualKey == virtualKeyBrowserRefresh ? ReloadKey::Refresh
                                                                 : ReloadKey::Other;
  return tallimore::isReloadKey(key, ctrl, alt);
}

} // namespace tallimore::win32
