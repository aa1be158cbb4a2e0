// What the window does with a key before the view sees it: the desktop's usual keys for
// a document window, and the engine's reload keys swallowed (reload_rule.hpp).
#pragma once

#include "reload_rule.hpp"

#include <gdk/gdkkeysyms.h>

namespace tallimore {

enum class KeyCommand { Pass, Swallow, Close, Print, ZoomIn, ZoomOut, ZoomReset };

// `key` is a lower-cased GDK key value; `ctrl` is Control held with no other modifier
// but Shift (part of some layouts' plus key), `alt` whether Alt is held. Ctrl+Q and
// Ctrl+W close, Ctrl+P prints, Ctrl+plus, Ctrl+minus and Ctrl+0 zoom.
constexpr KeyCommand keyCommand(unsigned key, bool ctrl, bool alt) {
  const ReloadKey reloadKey = key == GDK_KEY_F5                                 ? ReloadKey::F5
                              : key == GDK_KEY_r                                ? ReloadKey::R
                              : key == GDK_KEY_Reload || key == GDK_KEY_Refresh ? ReloadKey::Refresh
                                                                                : ReloadKey::Other;
  if (isReloadKey(reloadKey, ctrl, alt))
    return KeyCommand::Swallow;
  if (!ctrl)
    return KeyCommand::Pass;
  switch (key) {
  case GDK_KEY_q:
  case GDK_KEY_w:
    return KeyCommand::Close;
  case GDK_KEY_p:
    return KeyCommand::Print;
  case GDK_KEY_plus:
  case GDK_KEY_equal:
  case GDK_KEY_KP_Add:
    return KeyCommand::ZoomIn;
  case GDK_KEY_minus:
  case GDK_KEY_KP_Subtract:
    return KeyCommand::ZoomOut;
  case GDK_KEY_0:
  case GDK_KEY_KP_0:
    return KeyCommand::ZoomReset;
  default:
    return KeyCommand::Pass;
  }
}

} // namespace tallimore
