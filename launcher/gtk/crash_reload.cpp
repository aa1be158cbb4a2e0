/*
 * Answers the death of the engine's process with either a reload or a call of failedTwice_, chosen
 * by the time since the last reload. The call goes through an idle source, whose id in telling_
 * keeps it from being queued twice and lets viewGone() withdraw it. The first reload also adds a
 * script that marks this load and the later ones.
 */
#include "crash_reload.hpp"

#include <utility>

namespace tallimore {

CrashReload::CrashReload(WebKitWebView *view, std::function<void()> failedTwice)
    : view_(view), failedTwice_(std::move(failedTwice)) {
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onEngineGone), this);
}

CrashReload::~CrashReload() { viewGone(); }

void CrashReload::viewGone() {
  view_ = nullptr;
  if (telling_ != 0)
    g_source_remove(std::exchange(telling_, 0));
}

void CrashReload::onEngineGone(WebKitWebView *view, WebKitWebProcessTerminationReason reason,
                               gpointer self) {
  auto *me = static_cast<CrashReload *>(self);
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !me->view_)
    return;
  const gint64 now = g_get_monotonic_time();
  // Zero means no reload yet. After a reload at 10 s, a death at 13 s queues the call, while one
  // at 16 s reloads again.
  if (me->lastReload_ != 0 && now - me->lastReload_ < 5 * G_USEC_PER_SEC) {
    if (me->telling_ == 0)
      me->telling_ = g_idle_add(tell, me);
    return;
  }
  me->lastReload_ = now;
  me->markReloads();
  webkit_web_view_reload(view);
}

// Every later load of the page is a reload after its process died (the page has no
// navigation of its own, and the program's keys do not reload it).
void CrashReload::markReloads() {
  if (std::exchange(marked_, true))
    return;
  WebKitUserScript *mark = webkit_user_script_new(
      "window.reloadedAfterCrash = true;", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view_), mark);
  webkit_user_script_unref(mark);
}

gboolean CrashReload::tell(gpointer self) {
  auto *me = static_cast<CrashReload *>(self);
  // Cleared before the callback, so that a viewGone() run from within it does not try to remove
  // the source being dispatched.
  me->telling_ = 0;
  me->failedTwice_();
  return G_SOURCE_REMOVE;
}

} // namespace tallimore
