// The tests' build of the GTK host hooks: the program `tallimore-probe` is the real
// launcher and host with these in place of the do-nothing hooks. It reports on
// standard output, one line each:
//   page <bytes> <fnv-1a 64 hex>          the embedded page, when the view is created
//   profile <engine's data folder>        when the view is created
//   loaded <uri>                          when a page has finished loading
//   result <n> <json>  /  error <n> <text> for the n-th line read from standard input
//   message <json string>                 when a message dialog is shown
//   context-menu refused                  when a right-click's menu was refused
//   navigation refused <uri>              when the view was kept from going to <uri>
//   presented                             when a later start brought the window forward
// Each line of standard input is the body of an async JavaScript function, run in the
// page (so "return await x" works); its result is sent back as JSON.
#include "core.hpp"
#include "view_hooks.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tallimore::hooks {
namespace {

WebKitWebView *probed = nullptr;
unsigned long linesRead = 0;

void say(const std::string &line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

std::string oneLine(std::string text) {
  for (char &c : text)
    if (c == '\n' || c == '\r')
      c = ' ';
  return text;
}

// FNV-1a, 64 bits: enough to tell the written page from any other bytes.
std::string fingerprint(std::string_view bytes) {
  std::uint64_t h = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3u;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, h);
  return text;
}

void onLoadChanged(WebKitWebView *view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED)
    say(std::string("loaded ") + webkit_web_view_get_uri(view));
}

void onScriptDone(GObject *view, GAsyncResult *result, gpointer data) {
  const auto n = GPOINTER_TO_UINT(data);
  GError *error = nullptr;
  JSCValue *value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    say("error " + std::to_string(n) + " " + oneLine(error ? error->message : "unknown"));
    g_clear_error(&error);
    return;
  }
  char *json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
  say("result " + std::to_string(n) + " " + (json ? json : "null"));
  g_free(json);
  g_object_unref(value);
}

gboolean onInput(GIOChannel *channel, GIOCondition, gpointer) {
  gchar *line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_AGAIN)
    return G_SOURCE_CONTINUE;
  if (status != G_IO_STATUS_NORMAL || !line)
    return G_SOURCE_REMOVE; // end of input: stop reading, keep running
  const auto n = static_cast<unsigned>(++linesRead);
  if (probed)
    webkit_web_view_call_async_javascript_function(probed, line, -1, nullptr, nullptr, nullptr,
                                                   nullptr, onScriptDone, GUINT_TO_POINTER(n));
  else
    say("error " + std::to_string(n) + " no view");
  g_free(line);
  return G_SOURCE_CONTINUE;
}

} // namespace

void viewCreated(GtkWindow *, WebKitWebView *view) {
  probed = view;
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer *>(&probed));
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  WebKitWebsiteDataManager *data =
      webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view));
  const std::string_view page = embeddedPage();
  say("page " + std::to_string(page.size()) + " " + fingerprint(page));
  say(std::string("profile ") + webkit_website_data_manager_get_base_data_directory(data));
  GIOChannel *in = g_io_channel_unix_new(0);
  g_io_add_watch(in, GIOCondition(G_IO_IN | G_IO_HUP), onInput, nullptr);
  g_io_channel_unref(in);
}

void messageShown(GtkWindow *, const char *text) {
  JSCContext *js = jsc_context_new();
  JSCValue *value = jsc_value_new_string(js, text);
  char *json = jsc_value_to_json(value, 0);
  say(std::string("message ") + (json ? json : "null"));
  g_free(json);
  g_object_unref(value);
  g_object_unref(js);
}

void navigationRefused(const char *uri) { say(std::string("navigation refused ") + uri); }

void contextMenuRefused() { say("context-menu refused"); }

void windowPresented() { say("presented"); }

} // namespace tallimore::hooks
