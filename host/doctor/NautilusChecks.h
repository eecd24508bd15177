#pragma once

#include <string>

#include "exchange/HostFileSystem.h"
#include "host/doctor/CheckLine.h"

namespace skiffwise {

// That exactly one module in Nautilus's extension folder, links followed,
// registers the Skiffwise menu provider: none shows no entry, and with two
// the entry shown is that of whichever Nautilus happens to load first.
void checkNautilusModules(const std::string& extensionFolder, HostFileSystem& files,
                          const CheckReport& report);

}  // namespace skiffwise
