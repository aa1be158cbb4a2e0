// Closing without losing the last edit. Every close (the close button, Ctrl+Q/W, a
// closing signal) waits until the page has handled every key typed before it, so the
// last edit is stored before the window goes. The engine hands keys to the page's
// process one at a time, in order, and gives back each one the page leaves alone; so a
// key the page ignores, sent after the others, comes back once all of them are handled.
// It is sent once the window has read what the display already holds (a signal may come
// before the keys typed ahead of it are read). Then the engine is asked to close
// (webkit_web_view_try_close). A page process that does not answer (hung) keeps the
// window open no longer than closeTimeoutMs.
#pragma once

#include <webkit2/webkit2.h>

namespace tallimore {

class CloseBarrier {
public:
  // How long a close waits for the page's process to agree before the window goes anyway.
  static constexpr guint closeTimeoutMs = 3000;

  // For `view` in `window`, which the barrier destroys once the close may happen. Only a
  // close asked for through request() is done: the page's own window.close() is ignored.
  CloseBarrier(GtkWindow *window, WebKitWebView *view);
  ~CloseBarrier();
  CloseBarrier(const CloseBarrier &) = delete;
  CloseBarrier &operator=(const CloseBarrier &) = delete;

  // Starts a close, unless one is under way.
  void request();

  // Whether `event` is the barrier coming back (the window's key handler then stops it).
  bool isBarrier(const GdkEventKey *event);

  // The window has been destroyed: nothing more to do.
  void windowGone();

private:
  GtkWindow *window_;
  WebKitWebView *view_;
  guint overdue_ = 0; // the timeout's source, set once a close is under way

  static gboolean sendBarrier(gpointer self);
  static void onEngineAgreedToClose(WebKitWebView *, gpointer self);
  static gboolean onOverdue(gpointer self);
  void destroyWindow();
};

} // namespace tallimore
