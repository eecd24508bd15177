#pragma once

#include <string>

#include "host/doctor/CheckLine.h"
#include "host/doctor/Tools.h"

namespace skiffwise {

// The extension bundle at bundle as the system judges it before loading it:
// its property list, signature, signing identifier, hardened runtime and
// entitlements, one line each.
void checkBundle(const std::string& bundle, const Tools& tools, const CheckReport& report);

}  // namespace skiffwise
