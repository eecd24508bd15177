#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "exchange/HostFileSystem.h"
#include "host/doctor/CheckLine.h"
#include "platform/posix/ProgramRunner.h"

namespace skiffwise {

struct MacCheckSetup {
  // The extension bundle; none to look for it in applicationsFolders.
  std::optional<std::string> bundle;
  // Where a host application may be installed: the system's folder and the
  // user's own.
  std::vector<std::string> applicationsFolders{"/Applications"};
  bool fix = false;
  // For each outside tool's run.
  std::chrono::milliseconds limit{std::chrono::seconds(30)};
};

// The extension bundle, its registration and its rejections in the system
// log, in that order. Each asks macOS's own tools wherever they are on PATH;
// without them (off a Mac) its lines are skips.
void runMacChecks(const MacCheckSetup& setup, HostFileSystem& files, ProgramRunner& runner,
                  const CheckReport& report);

}  // namespace skiffwise
