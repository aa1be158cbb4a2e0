// The engine's keys that reload the page. A reload loses every entry the user typed
// (only the stored rates come back), so the window swallows them, as the Linux program
// does; every other key stays as the engine has it.
#pragma once

namespace tallimore::win32 {

// Virtual-key codes (winuser.h), here so that the rule is checked on any system.
inline constexpr unsigned virtualKeyF5 = 0x74;
inline constexpr unsigned virtualKeyR = 0x52;
inline constexpr unsigned virtualKeyBrowserRefresh = 0xA8;

// F5 with any modifiers, Ctrl+R with or without Shift, and the keyboard's refresh key.
constexpr bool isReloadKey(unsigned virtualKey, bool ctrl, bool alt) {
  if (virtualKey == virtualKeyF5 || virtualKey == virtualKeyBrowserRefresh)
    return true;
  return virtualKey == virtualKeyR && ctrl && !alt;
}

} // namespace tallimore::win32
