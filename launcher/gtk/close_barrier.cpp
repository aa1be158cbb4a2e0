#include "close_barrier.hpp"

#include <utility>

namespace tallimore {
namespace {

// The key that marks the end of the input: one no keyboard sends and the page does not
// handle.
constexpr guint barrierKey = GDK_KEY_F35;

} // namespace

CloseBarrier::CloseBarrier(GtkWindow *window, WebKitWebView *view) : window_(window), view_(view) {
  g_signal_connect(view_, "close", G_CALLBACK(onEngineAgreedToClose), this);
}

CloseBarrier::~CloseBarrier() { windowGone(); }

void CloseBarrier::request() {
  if (!window_ || overdue_ != 0)
    return;
  overdue_ = g_timeout_add(closeTimeoutMs, onOverdue, this);
  gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_)));
  g_idle_add(sendBarrier, this); // after the input events read meanwhile
}

bool CloseBarrier::isBarrier(const GdkEventKey *event) {
  if (event->keyval != barrierKey || !event->send_event)
    return false;
  // The barrier came back: every key before it has been handled by the page.
  if (view_ && overdue_ != 0)
    webkit_web_view_try_close(view_);
  return true;
}

void CloseBarrier::windowGone() {
  window_ = nullptr;
  view_ = nullptr;
  if (overdue_ != 0)
    g_source_remove(std::exchange(overdue_, 0));
}

gboolean CloseBarrier::sendBarrier(gpointer self) {
  auto *me = static_cast<CloseBarrier *>(self);
  if (!me->view_)
    return G_SOURCE_REMOVE;
  GdkEvent *barrier = gdk_event_new(GDK_KEY_PRESS);
  barrier->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(me->window_))));
  barrier->key.send_event = TRUE;
  barrier->key.time = GDK_CURRENT_TIME;
  barrier->key.keyval = barrierKey;
  gdk_event_set_device(barrier, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                    gtk_widget_get_display(GTK_WIDGET(me->window_)))));
  gtk_widget_event(GTK_WIDGET(me->view_), barrier);
  gdk_event_free(barrier);
  return G_SOURCE_REMOVE;
}

void CloseBarrier::onEngineAgreedToClose(WebKitWebView *, gpointer self) {
  auto *me = static_cast<CloseBarrier *>(self);
  if (me->overdue_ != 0)
    me->destroyWindow();
}

gboolean CloseBarrier::onOverdue(gpointer self) {
  auto *me = static_cast<CloseBarrier *>(self);
  me->overdue_ = 0;
  me->destroyWindow();
  return G_SOURCE_REMOVE;
}

void CloseBarrier::destroyWindow() {
  if (window_)
    gtk_widget_destroy(GTK_WIDGET(window_)); // the window's owner calls windowGone
}

} // namespace tallimore
