// A stand-in for the desktop's settings portal on a private session bus, answering only
// what the program asks: org.freedesktop.portal.Settings.Read("org.freedesktop.appearance",
// "color-scheme") with the number given on the command line (0 no preference, 1 dark,
// 2 light), or with "wrong" a reply of another type than the portal's (a string).
// Prints "ready" once it owns the portal's name. With "held" it answers nothing by
// itself, as a hung portal: it prints "asked" for each Read it receives and answers the
// ones held so far when a line arrives on its standard input.
//   fake-portal <color-scheme> [held] | fake-portal wrong
#include <gio/gio.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// %s: the type of the reply's value.
const char *const introspection = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="%s" name="value" direction="out"/>
    </method>
  </interface>
</node>)";

guint32 scheme = 0;
bool wrongType = false;
bool held = false;
std::vector<GDBusMethodInvocation *> waiting;

void say(const char *line) {
  std::puts(line);
  std::fflush(stdout);
}

void answer(GDBusMethodInvocation *invocation) {
  if (wrongType) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", "dark"));
    return;
  }
  // Read answers with the value wrapped in a second variant, as the portal does.
  GVariant *value = g_variant_new_variant(g_variant_new_uint32(scheme));
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

gboolean onInput(gint fd, GIOCondition, gpointer) {
  char buffer[64];
  if (::read(fd, buffer, sizeof buffer) <= 0)
    return G_SOURCE_REMOVE; // the test has gone: hold on
  for (GDBusMethodInvocation *invocation : waiting)
    answer(invocation);
  waiting.clear();
  return G_SOURCE_CONTINUE;
}

void onCall(GDBusConnection *, const gchar *, const gchar *, const gchar *, const gchar *method,
            GVariant *parameters, GDBusMethodInvocation *invocation, gpointer) {
  const gchar *ns = nullptr, *key = nullptr;
  g_variant_get(parameters, "(&s&s)", &ns, &key);
  if (g_strcmp0(method, "Read") != 0 || g_strcmp0(ns, "org.freedesktop.appearance") != 0 ||
      g_strcmp0(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "Requested setting not found");
    return;
  }
  if (!held) {
    answer(invocation);
    return;
  }
  waiting.push_back(invocation);
  say("asked");
}

void onBus(GDBusConnection *bus, const gchar *, gpointer) {
  static const GDBusInterfaceVTable vtable = {onCall, nullptr, nullptr, {}};
  gchar *xml = g_strdup_printf(introspection, wrongType ? "s" : "v");
  GDBusNodeInfo *node = g_dbus_node_info_new_for_xml(xml, nullptr);
  g_free(xml);
  g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0],
                                    &vtable, nullptr, nullptr, nullptr);
  g_dbus_node_info_unref(node);
}

void onName(GDBusConnection *, const gchar *, gpointer) { say("ready"); }

void onLost(GDBusConnection *, const gchar *, gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop *>(loop));
}

} // namespace

int main(int argc, char **argv) {
  held = argc == 3 && g_strcmp0(argv[2], "held") == 0;
  if (argc != 2 && !held) {
    std::fputs("usage: fake-portal <color-scheme> [held] | fake-portal wrong\n", stderr);
    return 2;
  }
  wrongType = g_strcmp0(argv[1], "wrong") == 0;
  scheme = static_cast<guint32>(std::strtoul(argv[1], nullptr, 10));
  GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
  if (held)
    g_unix_fd_add(STDIN_FILENO, G_IO_IN, onInput, nullptr);
  g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
                 onBus, onName, onLost, loop, nullptr);
  g_main_loop_run(loop);
  return 1; // the name was lost or never owned
}
