#include "load_report.hpp"

#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace tallimore::bench {
namespace {

void report(const char *event) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  std::printf("%s %lld\n", event, ns);
  std::fflush(stdout);
}

// True when the view's pixels on screen are not all of one colour: a blank view (the
// engine's background, or the page's before anything is drawn on it) is uniform, and
// every state of the page shows text.
bool showsContent(GtkWidget *view) {
  GdkWindow *window = gtk_widget_get_window(view);
  if (!window || !gtk_widget_get_mapped(view))
    return false;
  GtkAllocation area{};
  gtk_widget_get_allocation(view, &area);
  if (gtk_widget_get_has_window(view))
    area.x = area.y = 0; // the view's own window starts at its corner
  GdkPixbuf *pixels = gdk_pixbuf_get_from_window(window, area.x, area.y, area.width, area.height);
  if (!pixels)
    return false;
  const guchar *data = gdk_pixbuf_read_pixels(pixels);
  const int stride = gdk_pixbuf_get_rowstride(pixels);
  const auto pixelBytes = static_cast<size_t>(gdk_pixbuf_get_n_channels(pixels));
  const auto rowBytes = static_cast<size_t>(gdk_pixbuf_get_width(pixels)) * pixelBytes;
  bool varied = false;
  for (int y = 0; y < gdk_pixbuf_get_height(pixels) && !varied; y++) {
    const guchar *row = data + static_cast<ptrdiff_t>(y) * stride;
    for (size_t x = 0; x < rowBytes && !varied; x += pixelBytes)
      varied = std::memcmp(row + x, data, pixelBytes) != 0;
  }
  g_object_unref(pixels);
  return varied;
}

// The electricity usage field's centre in the view, as "x y" in CSS pixels (which are
// the view's pixels at the default zoom); empty when the page has no such field.
constexpr const char *fieldCentreScript =
    "(() => { const e = document.getElementById('elec'); if (!e) return '';"
    " const b = e.getBoundingClientRect();"
    " return `${Math.round(b.left + b.width / 2)} ${Math.round(b.top + b.height / 2)}`; })()";

void onFieldCentre(GObject *object, GAsyncResult *result, gpointer) {
  GtkWidget *view = GTK_WIDGET(object);
  JSCValue *value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (!value)
    return;
  gchar *text = jsc_value_to_string(value);
  int x = 0, y = 0;
  GdkWindow *window = gtk_widget_get_window(view);
  if (window && std::sscanf(text, "%d %d", &x, &y) == 2) {
    int originX = 0, originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    if (!gtk_widget_get_has_window(view)) {
      GtkAllocation area{};
      gtk_widget_get_allocation(view, &area);
      originX += area.x;
      originY += area.y;
    }
    std::printf("field %d %d\n", originX + x, originY + y);
    std::fflush(stdout);
  }
  g_free(text);
  g_object_unref(value);
}

// Runs after each frame the window has put on screen, from the load's commit on.
void onFramePainted(GdkFrameClock *clock, gpointer data) {
  GtkWidget *view = GTK_WIDGET(data);
  if (!showsContent(view))
    return;
  report("painted");
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(onFramePainted), data);
}

void onLoadChanged(WebKitWebView *view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) {
    if (GdkFrameClock *clock = gtk_widget_get_frame_clock(GTK_WIDGET(view)))
      g_signal_connect(clock, "after-paint", G_CALLBACK(onFramePainted), view);
  } else if (event == WEBKIT_LOAD_FINISHED) {
    report("loaded");
    webkit_web_view_evaluate_javascript(view, fieldCentreScript, -1, nullptr, nullptr, nullptr,
                                        onFieldCentre, nullptr);
  }
}

} // namespace

void reportProgress(WebKitWebView *view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
}

} // namespace tallimore::bench
