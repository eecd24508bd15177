/*
 * Asks the session bus for a name with a blocking call and returns either an object that holds the
 * connection or a text saying why there is none. Callers keep the object for as long as they want
 * the name.
 */
#include "tools/host/BusName.h"

#if defined(SKIFFWISE_BUS_NAME)

#include <gio/gio.h>

namespace skiffwise::host {

namespace {

// RequestName's flag and answers.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

class ConnectionHoldingName final : public OwnedBusName {
 public:
  explicit ConnectionHoldingName(GDBusConnection* bus) : bus_(bus) {}
  ConnectionHoldingName(const ConnectionHoldingName&) = delete;
  ConnectionHoldingName& operator=(const ConnectionHoldingName&) = delete;
  // The name goes with the connection.
  ~ConnectionHoldingName() override { g_object_unref(bus_); }

 private:
  GDBusConnection* bus_;
};

// Takes over the error: the message is copied before the free that destroys it.
std::string reasonOf(GError* error) {
  std::string reason = error->message;
  g_error_free(error);
  return reason;
}

}  // namespace

std::variant<std::unique_ptr<OwnedBusName>, std::string> ownBusName(const std::string& name) {
  // A unique name such as ":1.42" is well formed too, but the bus itself hands those out, so it
  // cannot be requested.
  if (!g_dbus_is_name(name.c_str()) || g_dbus_is_unique_name(name.c_str())) {
    return name + " is not a valid bus name";
  }
  GError* error = nullptr;
  // Nothing runs GLib's main loop here, so a bus that goes away ends
  // nothing: the taker goes on taking, without the name.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return "cannot reach the session bus: " + reasonOf(error);
  // Wrapped before the request is made, so that the failing returns below also give up the
  // connection reference.
  auto held = std::make_unique<ConnectionHoldingName>(bus);
  // The expected type "(u)" turns a reply of another shape into an error, so the g_variant_get
  // below always fits.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1,
      nullptr, &error);
  if (reply == nullptr) return "cannot own " + name + " on the session bus: " + reasonOf(error);
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  // A name that is taken comes back as an ordinary answer and not as a GError, so the number
  // itself must be checked.
  if (answer != kPrimaryOwner && answer != kAlreadyOwner) {
    return name + " is owned by another process on the session bus already";
  }
  return held;
}

}  // namespace skiffwise::host

#endif
