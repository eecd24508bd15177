#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/doctor/PropertyList.h"

namespace skiffwise {

// What "codesign -d --verbose=2" shows of a signature.
struct SigningDetails {
  std::optional<std::string> identifier;
  // The code directory's flags as shown, e.g. "0x10000(runtime)".
  std::optional<std::string> flags;

  // Whether the flags hold the hardened runtime: by name where they are
  // named, else by the bit.
  [[nodiscard]] bool runtime() const;
};

// From codesign's lines "Identifier=..." and "CodeDirectory ... flags=...".
[[nodiscard]] SigningDetails signingDetailsIn(std::string_view output);

// The entitlements that "codesign -d --entitlements -" printed, in any of its
// forms: an XML property list (with --xml, or after the binary header of
// old), else the "[Dict]", "[Key]", "[Value]", "[Bool]" form of macOS 12 and
// later, or its top-level "[Key]" lines alone as macOS 26 prints them; none
// when the output holds neither.
[[nodiscard]] std::optional<PropertyListValue> entitlementsIn(std::string_view output);

// codesign's warning that the system will not honour the entitlements it
// shows (an invalid entitlements blob), or none.
[[nodiscard]] std::optional<std::string> ignoredEntitlementsWarning(std::string_view errors);

}  // namespace skiffwise
