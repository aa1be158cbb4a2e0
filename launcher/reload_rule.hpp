// The keys that reload the page in a browser engine. A reload loses every entry the user
// typed (only the stored rates come back), so the window swallows them on every platform;
// every other key stays as the engine has it. Each platform names its own keys in these
// terms (gtk/key_commands.hpp, win32/reload_keys.hpp).
#pragma once

namespace tallimore {

// The keys the rule knows; Refresh is the keyboard's own refresh (reload) key.
enum class ReloadKey { F5, R, Refresh, Other };

// F5 with any modifiers, Ctrl+R with or without Shift but not with Alt (Ctrl+Alt is AltGr
// on many layouts), and the keyboard's refresh key.
constexpr bool isReloadKey(ReloadKey key, bool ctrl, bool alt) {
  if (key == ReloadKey::F5 || key == ReloadKey::Refresh)
    return true;
  return key == ReloadKey::R && ctrl && !alt;
}

} // namespace tallimore
