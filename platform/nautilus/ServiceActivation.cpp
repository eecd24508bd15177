/*
 * Starts a D-Bus service in two asynchronous steps: the session bus is fetched first, then the
 * callback sends it the start request. A private copy of the name travels between them and the
 * callback frees it, with or without a bus.
 */
#include "platform/nautilus/ServiceActivation.h"

#include <gio/gio.h>

namespace skiffwise::nautilus {

namespace {

void sendStart(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  char* busName = static_cast<char*>(data);
  if (GDBusConnection* bus = g_bus_get_finish(result, nullptr)) {
    // Without a callback the call expects no reply and nothing waits.
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "StartServiceByName", g_variant_new("(su)", busName, 0U), nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    g_object_unref(bus);
  }
  g_free(busName);
}

}  // namespace

void startServiceByName(std::string_view busName) {
  // The view may lack a terminating NUL and may be gone before the callback runs.
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, sendStart,
            g_strndup(busName.data(), static_cast<gsize>(busName.size())));
}

}  // namespace skiffwise::nautilus
