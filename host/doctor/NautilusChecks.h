#pragma once

#include <string>

#include "exchange/HostFileSystem.h"
#include "host/doctor/CheckLine.h"

namespace skiffwise {

// That exactly one module in Nautilus's extension folder registers the
// Skiffwise menu provider: none shows no entry, and two make Nautilus
// refuse the second and show none either.
void checkNautilusModules(const std::string& extensionFolder, HostFileSystem& files,
                          const CheckReport& report);

}  // namespace skiffwise
