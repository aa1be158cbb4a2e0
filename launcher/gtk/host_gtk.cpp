// The web view host on Linux: a GTK 3 window filled by a WebKitGTK 4.1 view.
#include "app_info.hpp"
#include "core.hpp"
#include "engine_paths.hpp"
#include "first_size.hpp"
#include "host.hpp"
#include "icons.hpp"
#include "own_session.hpp"
#include "print_file.hpp"
#include "profile_claim.hpp"
#include "view_hooks.hpp"
#include "x11_time.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tallimore {
namespace {

// The desktop-file id (resources/<id>.desktop): GTK names the window's class after it,
// which is how desktops match the window to its launcher entry and icon.
constexpr const char *appId = app_info::id;

// How long a close waits for the page's process to agree before the window goes anyway.
constexpr guint closeTimeoutMs = 3000;

// The key that marks the end of the input before a close (see requestClose): one no
// keyboard sends and the page does not handle.
constexpr guint inputBarrierKey = GDK_KEY_F35;

// The compiled-in icon at every size, also made the default for dialogs.
void setIcons(GtkWindow *window) {
  static GList *const icons = [] {
    GList *list = nullptr;
    for (const EmbeddedIcon &icon : embeddedIcons()) {
      GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
      if (!loader)
        break;
      if (gdk_pixbuf_loader_write(loader, icon.png, icon.size, nullptr) &&
          gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf *pixbuf = gdk_pixbuf_loader_get_pixbuf(loader))
          list = g_list_append(list, g_object_ref(pixbuf));
      } else {
        gdk_pixbuf_loader_close(loader, nullptr);
      }
      g_object_unref(loader);
    }
    gtk_window_set_default_icon_list(list);
    return list; // kept for the whole process
  }();
  if (window && icons)
    gtk_window_set_icon_list(window, icons);
}

// The desktop's light/dark preference as published by the settings portal
// (org.freedesktop.appearance color-scheme: 1 prefers dark, 2 prefers light). GTK 3
// only follows its own theme settings, and WebKit derives the page's
// prefers-color-scheme from those, so an explicit preference is passed on to GTK.
// Without a session bus or portal nothing changes.
void followDesktopColourScheme() {
  GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus)
    return;
  GVariant *reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
      "org.freedesktop.portal.Settings", "Read",
      g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"), G_VARIANT_TYPE("(v)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, 500, nullptr, nullptr);
  if (reply) {
    // The value comes wrapped in one or two variants depending on the portal version.
    GVariant *value = nullptr;
    g_variant_get(reply, "(v)", &value);
    while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
      GVariant *inner = g_variant_get_variant(value);
      g_variant_unref(value);
      value = inner;
    }
    if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) {
      const guint32 scheme = g_variant_get_uint32(value);
      if (scheme == 1 || scheme == 2)
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
                     scheme == 1 ? TRUE : FALSE, nullptr);
    }
    if (value)
      g_variant_unref(value);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
}

// gtk_init_check once per process, then the desktop's colour scheme; false when no
// display can be opened.
bool displayReady() {
  static const bool ready = [] {
    g_set_prgname(appId);
    g_set_application_name(app_info::name);
    if (!gtk_init_check(nullptr, nullptr))
      return false;
    gdk_set_program_class(appId); // else GDK capitalises the class: "Org.tallimore..."
    followDesktopColourScheme();
    return true;
  }();
  return ready;
}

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

// "Print to File" offers today's bill in the documents folder.
void suggestPrintFile(GtkPrintSettings *settings) {
  const char *documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  GDateTime *now = g_date_time_new_now_local();
  const std::string path =
      printFilePath(documents ? documents : g_get_home_dir(), g_date_time_get_year(now),
                    g_date_time_get_month(now), g_date_time_get_day_of_month(now));
  g_date_time_unref(now);
  if (char *uri = g_filename_to_uri(path.c_str(), nullptr, nullptr)) {
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
  }
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
}

// `path` with every link resolved; as it is when it cannot be resolved.
std::string realPath(const std::string &path) {
  char *real = ::realpath(path.c_str(), nullptr);
  if (!real)
    return path;
  std::string resolved = real;
  std::free(real);
  return resolved;
}

// A modal warning titled with the app's name, with one OK button, over `owner` (or none);
// returns when dismissed.
void showWarning(GtkWindow *owner, const std::string &text) {
  setIcons(nullptr);
  GtkWidget *dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), app_info::name);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  hooks::messageShown(GTK_WINDOW(dialog), text.c_str());
  gtk_window_present(GTK_WINDOW(dialog)); // shown with the keyboard focus: Return is OK
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

// Ends every dialog that belongs to `window` (also a dialog of such a dialog) as its
// Cancel button would.
void cancelDialogsOf(GtkWindow *window) {
  GList *toplevels = gtk_window_list_toplevels();
  for (GList *item = toplevels; item; item = item->next) {
    if (!GTK_IS_DIALOG(item->data))
      continue;
    for (GtkWindow *owner = gtk_window_get_transient_for(GTK_WINDOW(item->data)); owner;
         owner = gtk_window_get_transient_for(owner)) {
      if (owner == window) {
        gtk_dialog_response(GTK_DIALOG(item->data), GTK_RESPONSE_CANCEL);
        break;
      }
    }
  }
  g_list_free(toplevels);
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

class GtkWebView final : public WebView {
public:
  explicit GtkWebView(const WindowSettings &settings)
      : minimum_{settings.minWidth, settings.minHeight} {
    const std::string &data = settings.userDataFolder;
    const std::string cache = settings.userDataFolder + "/cache";
    WebKitWebsiteDataManager *manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    context_ = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    const std::vector<std::string> languages = preferredLanguages();
    if (!languages.empty()) {
      std::vector<const char *> names;
      for (const std::string &language : languages)
        names.push_back(language.c_str());
      names.push_back(nullptr);
      webkit_web_context_set_preferred_languages(context_, names.data());
    }

    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context_));
    WebKitSettings *engine = webkit_web_view_get_settings(view_);
    webkit_settings_set_enable_developer_extras(engine, settings.debug);
    chooseHardwareAcceleration(engine);
    if (!settings.debug)
      g_signal_connect(view_, "context-menu", G_CALLBACK(refuseContextMenu), nullptr);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onEngineGone), this);
    g_signal_connect(view_, "close", G_CALLBACK(onEngineAgreedToClose), this);
    // The view shows the page and nothing else: a link, a script or a dropped file or
    // address could otherwise replace it with a foreign page that sees the stored rates.
    g_signal_connect(view_, "decide-policy", G_CALLBACK(onPolicyDecision), this);
    gtk_drag_dest_unset(GTK_WIDGET(view_));

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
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
    if (settings.autoFocus) {
      g_signal_connect(window_, "notify::is-active", G_CALLBACK(onActiveChanged), view_);
      gtk_widget_grab_focus(GTK_WIDGET(view_));
    }
    hooks::viewCreated(window_, view_);

    gtk_widget_show_all(GTK_WIDGET(window_));
    gtk_window_present(window_);

    whenAskedToPresent([this](const std::string &token) { present(token); });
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
  WebKitWebContext *context_ = nullptr;
  WebKitWebView *view_ = nullptr; // owned by the window
  GtkWindow *window_ = nullptr;   // owned by GTK until destroyed
  std::string pageUrl_;
  guint closeOverdue_ = 0; // set once a close is under way
  bool printing_ = false;  // the print dialog runs its own loop
  bool closeAfterPrint_ = false;
  gint64 lastReload_ = 0; // when the page was last reloaded after its process died
  std::vector<guint> signalWatches_;

  void present(const std::string &token) {
    if (!window_)
      return;
    // The token carries the user's action time, which lets the window manager hand
    // the focus to a window that did not ask for it itself.
    if (!token.empty()) {
      gtk_window_set_startup_id(window_, token.c_str());
      gtk_window_present(window_);
    } else {
      // Without one, GTK would use the time of the user's last action in this window,
      // and X ignores a focus change older than the latest one (by now often another
      // program's). The knock itself is the user's action: use the server's "now".
      gtk_window_present_with_time(window_,
                                   x11ServerTime(gtk_widget_get_window(GTK_WIDGET(window_))));
    }
    hooks::windowPresented();
  }

  // The page's own URL, also with a fragment (a jump within the page), is the only
  // place the view may go; no navigation opens another window.
  bool isPage(std::string_view uri) const {
    return !pageUrl_.empty() && uri.substr(0, uri.find('#')) == pageUrl_;
  }

  static gboolean onPolicyDecision(WebKitWebView *, WebKitPolicyDecision *decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE; // responses to allowed navigations: the engine's default
    WebKitNavigationAction *action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        static_cast<GtkWebView *>(self)->isPage(uri ? uri : ""))
      return FALSE;
    webkit_policy_decision_ignore(decision);
    hooks::navigationRefused(uri ? uri : "");
    return TRUE;
  }

  // Ctrl+Q and Ctrl+W close, Ctrl+P prints the page (with its print style), Ctrl+plus,
  // Ctrl+minus and Ctrl+0 zoom. F5 and Ctrl+R are swallowed: a reload would wipe what
  // the user typed.
  static gboolean onKeyPress(GtkWidget *, GdkEventKey *event, gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    if (event->keyval == inputBarrierKey && event->send_event) {
      me->inputHandled();
      return TRUE;
    }
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    // Shift is part of some layouts' plus key.
    const bool ctrl = (modifiers & ~GDK_SHIFT_MASK) == GDK_CONTROL_MASK;
    const guint key = gdk_keyval_to_lower(event->keyval);
    if (key == GDK_KEY_F5)
      return TRUE;
    if (!ctrl || !me->view_)
      return FALSE;
    switch (key) {
    case GDK_KEY_q:
    case GDK_KEY_w:
      me->requestClose();
      return TRUE;
    case GDK_KEY_p:
      me->print();
      return TRUE;
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      me->zoom(+1);
      return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      me->zoom(-1);
      return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      webkit_web_view_set_zoom_level(me->view_, 1.0);
      return TRUE;
    case GDK_KEY_r:
      return TRUE;
    default:
      return FALSE;
    }
  }

  // The print dialog runs until the user ends it; a close asked for meanwhile ends it and
  // then closes as usual.
  void print() {
    printing_ = true;
    gdk_event_handler_set(onEventWhilePrinting, this, nullptr);
    WebKitPrintOperation *operation = webkit_print_operation_new(view_);
    GtkPrintSettings *printSettings = gtk_print_settings_new();
    suggestPrintFile(printSettings);
    webkit_print_operation_set_print_settings(operation, printSettings);
    g_object_unref(printSettings);
    webkit_print_operation_run_dialog(operation, window_);
    g_object_unref(operation);
    gdk_event_handler_set([](GdkEvent *event, gpointer) { gtk_main_do_event(event); }, nullptr,
                          nullptr);
    printing_ = false;
    if (closeAfterPrint_)
      requestClose();
  }

  // While the print dialog holds the input, GTK drops a close of the main window (the
  // window manager's close button): it is taken here instead.
  static void onEventWhilePrinting(GdkEvent *event, gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    if (event->type == GDK_DELETE && me->window_ &&
        event->any.window == gtk_widget_get_window(GTK_WIDGET(me->window_)))
      me->requestClose();
    else
      gtk_main_do_event(event);
  }

  // Every close (the close button, Ctrl+Q/W, a closing signal) waits until the page has
  // handled every key typed before it, so the last edit is stored before the window goes.
  // The engine hands keys to the page's process one at a time, in order, and gives back
  // each one the page leaves alone; so a key the page ignores, sent after the others,
  // comes back once all of them are handled. It is sent once the window has read what
  // the display already holds (a signal may come before the keys typed ahead of it are
  // read). Then the engine is asked to close (webkit_web_view_try_close). A page process
  // that does not answer (hung) keeps the window open no longer than closeTimeoutMs.
  void requestClose() {
    if (!window_)
      return;
    if (printing_) {
      closeAfterPrint_ = true;
      cancelDialogsOf(window_);
      return;
    }
    if (closeOverdue_ != 0)
      return;
    closeOverdue_ = g_timeout_add(closeTimeoutMs, onCloseOverdue, this);
    gdk_display_sync(gtk_widget_get_display(GTK_WIDGET(window_)));
    g_idle_add(sendInputBarrier, this); // after the input events read meanwhile
  }

  static gboolean sendInputBarrier(gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    if (!me->view_)
      return G_SOURCE_REMOVE;
    GdkEvent *barrier = gdk_event_new(GDK_KEY_PRESS);
    barrier->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(me->window_))));
    barrier->key.send_event = TRUE;
    barrier->key.time = GDK_CURRENT_TIME;
    barrier->key.keyval = inputBarrierKey;
    gdk_event_set_device(barrier, gdk_seat_get_keyboard(gdk_display_get_default_seat(
                                      gtk_widget_get_display(GTK_WIDGET(me->window_)))));
    gtk_widget_event(GTK_WIDGET(me->view_), barrier);
    gdk_event_free(barrier);
    return G_SOURCE_REMOVE;
  }

  // The barrier came back: every key before it has been handled by the page.
  void inputHandled() {
    if (view_ && closeOverdue_ != 0)
      webkit_web_view_try_close(view_);
  }

  static gboolean onCloseAsked(GtkWidget *, GdkEvent *, gpointer self) {
    static_cast<GtkWebView *>(self)->requestClose();
    return TRUE; // the window goes once the engine agrees
  }

  // Only a close this program asked for: the page's own window.close() is ignored.
  static void onEngineAgreedToClose(WebKitWebView *, gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    if (me->closeOverdue_ != 0)
      me->destroy();
  }

  static gboolean onCloseOverdue(gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    me->closeOverdue_ = 0;
    me->destroy();
    return G_SOURCE_REMOVE;
  }

  // One step up or down the zoom levels browsers offer.
  void zoom(int direction) {
    static constexpr double levels[] = {0.5,  0.67, 0.8,  0.9, 1.0, 1.1,
                                        1.25, 1.5,  1.75, 2.0, 2.5, 3.0};
    const double now = webkit_web_view_get_zoom_level(view_);
    const auto *const end = std::end(levels);
    double next = now;
    if (direction > 0) {
      if (const auto *above = std::upper_bound(levels, end, now + 0.001); above != end)
        next = *above;
    } else if (const auto *below = std::lower_bound(levels, end, now - 0.001); below != levels) {
      next = below[-1];
    }
    webkit_web_view_set_zoom_level(view_, next);
  }

  static gboolean onCloseSignal(gpointer self) {
    static_cast<GtkWebView *>(self)->requestClose();
    return G_SOURCE_CONTINUE;
  }

  static gboolean refuseContextMenu(WebKitWebView *, WebKitContextMenu *, GdkEvent *,
                                    WebKitHitTestResult *, gpointer) {
    hooks::contextMenuRefused();
    return TRUE;
  }

  // The page's engine process died (crashed, or killed for memory): the window would
  // stay blank, so the page is loaded again. Should it die again within a few seconds of
  // that reload, reloading would only repeat: the user is told, and the window closes.
  static void onEngineGone(WebKitWebView *view, WebKitWebProcessTerminationReason reason,
                           gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !me->window_)
      return;
    const gint64 now = g_get_monotonic_time();
    if (me->lastReload_ != 0 && now - me->lastReload_ < 5 * G_USEC_PER_SEC) {
      g_idle_add(onEngineFailedTwice, me); // not inside the engine's own signal
      return;
    }
    me->lastReload_ = now;
    webkit_web_view_reload(view);
  }

  static gboolean onEngineFailedTwice(gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    if (me->window_) {
      showWarning(me->window_, std::string(app_info::name) +
                                   " has to close: its page stopped working twice in a row.");
      me->destroy();
    }
    return G_SOURCE_REMOVE;
  }

  static void onActiveChanged(GtkWindow *window, GParamSpec *, gpointer view) {
    if (gtk_window_is_active(window))
      gtk_widget_grab_focus(GTK_WIDGET(view));
  }

  static void onDestroyed(GtkWidget *, gpointer self) {
    auto *me = static_cast<GtkWebView *>(self);
    me->window_ = nullptr;
    me->view_ = nullptr;
    if (me->closeOverdue_ != 0)
      g_source_remove(std::exchange(me->closeOverdue_, 0));
    if (gtk_main_level() > 0)
      gtk_main_quit();
  }
};

// No window can be shown at all; the message has been given.
struct NoDisplay {};

class GtkHost final : public Host {
public:
  std::unique_ptr<WebView> create(const WindowSettings &settings) override {
    if (!displayReady()) {
      std::cerr << app_info::name
                << ": no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)" << std::endl;
      throw NoDisplay{}; // a command-line program's failure: main ends with status 1
    }
    // The limit holds for the path the engine ends up at, links resolved.
    if (!engineCanUse(realPath(settings.userDataFolder))) {
      msg(writeFailedMessage(settings.userDataFolder));
      return nullptr;
    }
    return std::make_unique<GtkWebView>(settings);
  }

  void msg(const std::string &text) override {
    if (!displayReady()) {
      std::cerr << text << std::endl;
      return;
    }
    showWarning(nullptr, text);
  }
};

} // namespace

void prepareProcess() {
  // WebKit opens a remote inspector to anyone who sets these. Cleared before GTK or GLib's
  // D-Bus start threads: changing the environment is not safe once another thread runs.
  g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
  continueInOwnSession();
}

std::unique_ptr<Host> makePlatformHost() { return std::make_unique<GtkHost>(); }

} // namespace tallimore
