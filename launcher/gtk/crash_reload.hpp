// The page's engine process died (crashed, or killed for memory): the window would stay
// blank, so the page is loaded again. Should it die again within a few seconds of that
// reload, reloading would only repeat: the window's owner is told, to tell the user and
// close. The reloaded page is told that it comes back after its process died (a start
// shows the sample; a reload shows the user's last entries).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>

namespace tallimore {

class CrashReload {
public:
  // Watches `view`; `failedTwice` is called from the main loop (not inside the engine's
  // own signal).
  CrashReload(WebKitWebView *view, std::function<void()> failedTwice);
  ~CrashReload();
  CrashReload(const CrashReload &) = delete;
  CrashReload &operator=(const CrashReload &) = delete;

  // The view has been destroyed: nothing more to do.
  void viewGone();

private:
  WebKitWebView *view_;
  std::function<void()> failedTwice_;
  gint64 lastReload_ = 0; // when the page was last reloaded after its process died
  guint telling_ = 0;     // the idle source that calls failedTwice_

  static void onEngineGone(WebKitWebView *view, WebKitWebProcessTerminationReason reason,
                           gpointer self);
  static gboolean tell(gpointer self);
  void markReloads();
  bool marked_ = false; // the reloads' mark is added to the view's scripts
};

} // namespace tallimore
