#include "web_view.hpp"

#include "app_info.hpp"
#include "close_barrier.hpp"
#include "crash_reload.hpp"
#include "downloads.hpp"
#include "first_size.hpp"
#include "focus.hpp"
#include "icons.hpp"
#include "key_commands.hpp"
#include "page_only.hpp"
#include "posix_own_session.hpp"
#include "posix_profile_claim.hpp"
#include "printing.hpp"
#include "view_hooks.hpp"
#include "warning.hpp"
#include "zoom_levels.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace tallimore {
namespace {

// Set to 1, the engine keeps its own hardware-acceleration policy: for comparing the
// two on a machine with a GPU.
constexpr const char *engineDefaultGpuPolicyVariable = "TALLIMORE_ENGINE_DEFAULT_GPU_POLICY";

// A page of text and a few controls gains nothing from GPU compositing, which costs it
// memory, start-up time and processor time. Measured without a GPU (software rendering),
// against the engine's default policy in the same run, NEVER took the whole process
// tree's memory to 0.66x, the program's own allocations (anonymous and shared memory) to
// 0.56x, exec -> first paint to 0.67x and the processor time per keystroke to 0.74x. The
// page looks the same either way.
void chooseHardwareAcceleration(WebKitSettings *engine) {
  const char *keepDefault = std::getenv(engineDefaultGpuPolicyVariable);
  if (keepDefault && std::string_view(keepDefault) == "1")
    return;
  webkit_settings_set_hardware_acceleration_policy(engine,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

// The requested size, fitted to the work area of the monitor the window opens on (the
// primary one, else the first).
Size firstSize(Size wanted, Size minimum) {
  GdkDisplay *display = gdk_display_get_default();
  GdkMonitor *monitor = gdk_display_get_primary_monitor(display);
  if (!monitor)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor)
    return wanted;
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return fitToWorkArea(wanted, {area.width, area.height}, minimum);
}

// The user's languages, from the locale settings of the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) as GLib reads them, as language tags ("en_AU.UTF-8" is "en-AU"). The
// engine would otherwise ask the C library, which falls back to the C locale, and so to
// month-first dates, wherever the user's locale has not been generated.
std::vector<std::string> preferredLanguages() {
  std::vector<std::string> tags;
  for (const char *const *name = g_get_language_names(); *name; ++name) {
    std::string tag(*name);
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX")
      continue;
    std::replace(tag.begin(), tag.end(), '_', '-');
    if (std::find(tags.begin(), tags.end(), tag) == tags.end())
      tags.push_back(tag);
  }
  return tags;
}

WebKitWebView *newView(const WindowSettings &settings, WebKitWebContext *context) {
  auto *view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
  WebKitSettings *engine = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(engine, settings.debug);
  chooseHardwareAcceleration(engine);
  return view;
}

class GtkWebView final : public WebView {
public:
  explicit GtkWebView(const WindowSettings &settings)
      : minimum_{settings.minWidth, settings.minHeight}, context_(newContext(settings)),
        view_(newView(settings, context_)),
        window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))), closeBarrier_(window_, view_),
        crashReload_(view_, [this] { engineFailedTwice(); }) {
    if (!settings.debug)
      refuseContextMenu(view_);
    keepToOwnPage(view_, &pageUrl_);
    useDesktopFileDialogs(view_, window_, &pageUrl_);

    gtk_window_set_title(window_, settings.title.c_str());
    const Size first = firstSize({settings.width, settings.height}, minimum_);
    gtk_window_set_default_size(window_, first.width, first.height);
    if (settings.centre)
      gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    if (settings.parent)
      gtk_window_set_transient_for(window_, GTK_WINDOW(settings.parent));
    if (settings.iconResource != 0)
      setIcons(window_);
    gtk_widget_set_size_request(GTK_WIDGET(view_), minimum_.width, minimum_.height);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(onDestroyed), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(onCloseAsked), this);
    // Before the view sees them: the desktop's usual keys for a document window.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(onKeyPress), this);
    if (settings.autoFocus)
      focusPageWhenActive(window_, view_);
    hooks::viewCreated(window_, view_);

    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);

    whenAskedToPresent([this](const std::string &token) {
      if (window_)
        presentWindow(window_, token);
    });
    // Ctrl+C, a closing terminal, a logout: close as the close button does, so that the
    // engine writes what the page stored.
    for (const int signal : closingSignals())
      signalWatches_.push_back(g_unix_signal_add(signal, onCloseSignal, this));
  }

  ~GtkWebView() override {
    for (const guint watch : signalWatches_)
      g_source_remove(watch);
    destroy();
    whenAskedToPresent(nullptr); // before the window's owner goes
    g_object_unref(context_);
  }

  // With no hint (the only one): resizable, the client area width x height.
  void setSize(int width, int height, SizeHint) override {
    if (!window_)
      return;
    gtk_window_set_resizable(window_, TRUE);
    const Size fitted = firstSize({width, height}, minimum_);
    gtk_window_set_default_size(window_, fitted.width, fitted.height);
    gtk_window_resize(window_, fitted.width, fitted.height);
  }

  void navigate(const std::string &url) override {
    pageUrl_ = url;
    if (view_)
      webkit_web_view_load_uri(view_, url.c_str());
  }

  void run() override {
    if (window_)
      gtk_main();
  }

  void destroy() override {
    if (window_)
      gtk_widget_destroy(GTK_WIDGET(window_)); // clears window_ through onDestroyed
  }

private:
  const Size minimum_; // the smallest client size the user may size the window to
  WebKitWebContext *context_;
  WebKitWebView *view_; // owned by the window
  GtkWindow *window_;   // owned by GTK until destroyed
  CloseBarrier closeBarrier_;
  CrashReload crashReload_;
  std::string pageUrl_;
  bool printing_ = false; // the print dialog runs its own loop
  bool closeAfterPrint_ = false;
  std::vector<guint> signalWatches_;

  // The engine keeps its profile (local storage) in the user-data folder.
  static WebKitWebContext *newContext(const WindowSettings &settings) {
    const std::string &data = settings.userDataFolder;
    const std::string cache = settings.userDataFolder + "/cache";
    WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext *context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    const std::vector<std::string> languages = preferredLanguages();
    if (!languages.empty()) {
      std::vector<const char *> names;
      for (const std::string &language : languages)
        names.push_back(language.c_str());
      names.push_back(nullptr);
      webkit_web_context_set_preferred_languages(context, names.data());
    }
    return context;
  }

  static gboolean onKeyPress(GtkWidget *, GdkEventKey *event, gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    if (me->closeBarrier_.isBarrier(event))
      return TRUE;
    if (!me->view_)
      return FALSE;
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool ctrl = (modifiers & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK;
    const bool alt = (modifiers & GDK_MOD1_MASK) != 0;
    switch (keyCommand(gdk_keyval_to_lower(event->keyval), ctrl, alt)) {
    case KeyCommand::Pass:
      return FALSE;
    case KeyCommand::Swallow:
      return TRUE;
    case KeyCommand::Close:
      me->requestClose();
      return TRUE;
    case KeyCommand::Print:
      me->print();
      return TRUE;
    case KeyCommand::ZoomIn:
      me->zoom(+1);
      return TRUE;
    case KeyCommand::ZoomOut:
      me->zoom(-1);
      return TRUE;
    case KeyCommand::ZoomReset:
      webkit_web_view_set_zoom_level(me->view_, 1.0);
      return TRUE;
    }
    return FALSE;
  }

  void zoom(int direction) {
    webkit_web_view_set_zoom_level(view_,
                                   nextZoomLevel(webkit_web_view_get_zoom_level(view_), direction));
  }

  // A close asked for while the print dialog runs ends the dialog, then closes as usual.
  void print() {
    printing_ = true;
    printPage(view_, window_, [this] { requestClose(); });
    printing_ = false;
    if (closeAfterPrint_)
      requestClose();
  }

  void requestClose() {
    if (!window_)
      return;
    if (printing_) {
      closeAfterPrint_ = true;
      cancelDialogsOf(window_);
      return;
    }
    closeBarrier_.request();
  }

  void engineFailedTwice() {
    if (!window_)
      return;
    showWarning(window_, std::string(app_info::name) +
                             " has to close: its page stopped working twice in a row.");
    destroy();
  }

  static gboolean onCloseAsked(GtkWidget *, GdkEvent *, gpointer self) {
    static_cast<GtkWebView *>(self)->requestClose();
    return TRUE; // the window goes once the engine agrees
  }

  static gboolean onCloseSignal(gpointer self) {
    static_cast<GtkWebView *>(self)->requestClose();
    return G_SOURCE_CONTINUE;
  }

  static void onDestroyed(GtkWidget *, gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    me->window_ = nullptr;
    me->view_ = nullptr;
    me->closeBarrier_.windowGone();
    me->crashReload_.viewGone();
    if (gtk_main_level() > 0)
      gtk_main_quit();
  }
};

} // namespace

std::unique_ptr<WebView> makeGtkWebView(const WindowSettings &settings) {
  return std::make_unique<GtkWebView>(settings);
}

} // namespace tallimore
