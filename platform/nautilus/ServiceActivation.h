#pragma once

#include <string_view>

namespace skiffwise::nautilus {

// Asks the session bus to start the service that owns busName, without
// waiting for anything: a running owner makes it a no-op, and a failure,
// the bus's or the service's, is never learned.
void startServiceByName(std::string_view busName);

}  // namespace skiffwise::nautilus
