#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/doctor/CheckLine.h"
#include "host/doctor/Tools.h"

namespace skiffwise {

// What "pluginkit -m -i <identifier>" tells of the extension.
struct Registration {
  enum class State { notRegistered, enabled, disabled, other };
  State state = State::notRegistered;
  // The line that told it, when there was one.
  std::string line;
};

// From the lines naming identifier: "+" starts an enabled one, "-" a
// disabled one; no such line, none registered.
[[nodiscard]] Registration registrationIn(std::string_view output, std::string_view identifier);

// Whether the extension is registered and enabled. With fix, registers the
// bundle (when there is one) or enables the extension as needed, and looks
// again; it changes nothing else.
void checkRegistration(const std::optional<std::string>& bundle, const std::string& identifier, bool fix,
                       const Tools& tools, const CheckReport& report);

}  // namespace skiffwise
