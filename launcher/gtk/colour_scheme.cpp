#include "colour_scheme.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace tallimore {
namespace {

// org.freedesktop.appearance color-scheme: 1 prefers dark, 2 prefers light, 0 none.
void applyScheme(GVariant *reply) {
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
}

void onReply(GObject *bus, GAsyncResult *result, gpointer) {
  // No portal, an error or a reply of another type: the GTK settings stay as they are.
  if (GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr)) {
    applyScheme(reply);
    g_variant_unref(reply);
  }
  g_object_unref(bus); // taken in onBus
}

void onBus(GObject *, GAsyncResult *result, gpointer) {
  GDBusConnection *bus = g_bus_get_finish(result, nullptr);
  if (!bus)
    return;
  // No time limit: however late the answer, the page should follow it, and waiting costs
  // nothing but the pending call.
  g_dbus_connection_call(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                         "org.freedesktop.portal.Settings", "Read",
                         g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, G_MAXINT, nullptr,
                         onReply, nullptr);
}

} // namespace

void followDesktopColourScheme() { g_bus_get(G_BUS_TYPE_SESSION, nullptr, onBus, nullptr); }

} // namespace tallimore
