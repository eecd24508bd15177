#pragma once

// The library's header declares the module's three entry points outside
// any extern "C", so it is read as C here; GLib's own headers, which hold
// C++ when read by a C++ compiler, come first.
#include <gio/gio.h>
#include <glib-object.h>

extern "C" {
#include <nautilus-extension.h>
}
