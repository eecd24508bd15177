#include "tools/host/BusName.h"

#if defined(SKIFFWISE_BUS_NAME)

#include <dlfcn.h>
#include <gio/gio.h>

#include <array>
#include <optional>
#include <string_view>

namespace skiffwise::host {

namespace {

// RequestName's flag and answers.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

// GIO, loaded only by a taker that owns a bus name, so that every other
// command starts without mapping GLib, GObject and GIO and running their
// constructors (half the start-up time of a take on an empty queue). It
// stays loaded: GLib cannot be unloaded.
struct Gio {
  decltype(&g_dbus_is_name) isName;
  decltype(&g_dbus_is_unique_name) isUniqueName;
  decltype(&g_bus_get_sync) busGetSync;
  decltype(&g_dbus_connection_call_sync) callSync;
  decltype(&g_object_unref) objectUnref;
  decltype(&g_error_free) errorFree;
  decltype(&g_variant_new_string) newString;
  decltype(&g_variant_new_uint32) newUint32;
  decltype(&g_variant_new_tuple) newTuple;
  decltype(&g_variant_get_type_string) typeString;
  decltype(&g_variant_get_child_value) childValue;
  decltype(&g_variant_get_uint32) getUint32;
  decltype(&g_variant_unref) variantUnref;
};

template <typename Function>
bool resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

// The functions, or none after saying why in reason.
const Gio* loadGio(std::string& reason) {
  static Gio gio{};
  static bool loaded = false;
  if (loaded) return &gio;
  void* library = dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    reason = std::string("cannot load GIO: ") + (error != nullptr ? error : "unknown error");
    return nullptr;
  }
  loaded = resolve(library, "g_dbus_is_name", gio.isName) &&
           resolve(library, "g_dbus_is_unique_name", gio.isUniqueName) &&
           resolve(library, "g_bus_get_sync", gio.busGetSync) &&
           resolve(library, "g_dbus_connection_call_sync", gio.callSync) &&
           resolve(library, "g_object_unref", gio.objectUnref) &&
           resolve(library, "g_error_free", gio.errorFree) &&
           resolve(library, "g_variant_new_string", gio.newString) &&
           resolve(library, "g_variant_new_uint32", gio.newUint32) &&
           resolve(library, "g_variant_new_tuple", gio.newTuple) &&
           resolve(library, "g_variant_get_type_string", gio.typeString) &&
           resolve(library, "g_variant_get_child_value", gio.childValue) &&
           resolve(library, "g_variant_get_uint32", gio.getUint32) &&
           resolve(library, "g_variant_unref", gio.variantUnref);
  if (!loaded) {
    reason = "cannot load GIO: a function of it is missing";
    return nullptr;
  }
  return &gio;
}

class ConnectionHoldingName final : public OwnedBusName {
 public:
  ConnectionHoldingName(const Gio& gio, GDBusConnection* bus) : gio_(gio), bus_(bus) {}
  ConnectionHoldingName(const ConnectionHoldingName&) = delete;
  ConnectionHoldingName& operator=(const ConnectionHoldingName&) = delete;
  // The name goes with the connection.
  ~ConnectionHoldingName() override { gio_.objectUnref(bus_); }

 private:
  const Gio& gio_;
  GDBusConnection* bus_;
};

std::string reasonOf(const Gio& gio, GError* error) {
  std::string reason = error->message;
  gio.errorFree(error);
  return reason;
}

// RequestName's answer in a reply of type (u), or none.
std::optional<guint32> answerOf(const Gio& gio, GVariant* reply) {
  std::optional<guint32> answer;
  if (std::string_view(gio.typeString(reply)) == "(u)") {
    GVariant* value = gio.childValue(reply, 0);
    answer = gio.getUint32(value);
    gio.variantUnref(value);
  }
  gio.variantUnref(reply);
  return answer;
}

}  // namespace

std::variant<std::unique_ptr<OwnedBusName>, std::string> ownBusName(const std::string& name) {
  std::string failure;
  const Gio* loaded = loadGio(failure);
  if (loaded == nullptr) return failure;
  const Gio& gio = *loaded;
  if (!gio.isName(name.c_str()) || gio.isUniqueName(name.c_str())) return name + " is not a valid bus name";
  GError* error = nullptr;
  // Nothing runs GLib's main loop here, so a bus that goes away ends
  // nothing: the taker goes on taking, without the name.
  GDBusConnection* bus = gio.busGetSync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return "cannot reach the session bus: " + reasonOf(gio, error);
  auto held = std::make_unique<ConnectionHoldingName>(gio, bus);
  std::array<GVariant*, 2> arguments{gio.newString(name.c_str()), gio.newUint32(kDoNotQueue)};
  GVariant* reply = gio.callSync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                 "RequestName", gio.newTuple(arguments.data(), arguments.size()), nullptr,
                                 G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  if (reply == nullptr) return "cannot own " + name + " on the session bus: " + reasonOf(gio, error);
  const auto answer = answerOf(gio, reply);
  if (!answer) return "cannot own " + name + " on the session bus: the bus gave an answer of another type";
  if (*answer != kPrimaryOwner && *answer != kAlreadyOwner) {
    return name + " is owned by another process on the session bus already";
  }
  return held;
}

}  // namespace skiffwise::host

#endif
