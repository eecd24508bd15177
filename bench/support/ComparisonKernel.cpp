/*
 * Switches simdjson to its westmere kernel on x86-64 processors that support it, leaves the active
 * kernel alone elsewhere, and returns the resulting kernel's name.
 */
#include "bench/support/ComparisonKernel.h"

#include <simdjson.h>

namespace skiffwise::bench {

const char* useComparisonKernel() {
#if defined(__x86_64__) || defined(_M_X64)
  const simdjson::implementation* sixteen = simdjson::get_available_implementations()["westmere"];
  if (sixteen != nullptr && sixteen->supported_by_runtime_system())
    simdjson::get_active_implementation() = sixteen;
#endif
  return simdjson::get_active_implementation()->name().c_str();
}

}  // namespace skiffwise::bench
