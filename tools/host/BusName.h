#pragma once

#if defined(SKIFFWISE_BUS_NAME)

#include <memory>
#include <string>
#include <variant>

namespace skiffwise::host {

// A name owned on the session bus until the object goes.
class OwnedBusName {
 public:
  virtual ~OwnedBusName() = default;
};

// Owns name on the session bus without queueing for it, or says why not:
// not a valid name, no bus, or another process owns it.
[[nodiscard]] std::variant<std::unique_ptr<OwnedBusName>, std::string> ownBusName(const std::string& name);

}  // namespace skiffwise::host

#endif
