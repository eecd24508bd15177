#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "exchange/HostFileSystem.h"
#include "host/doctor/MacChecks.h"
#include "platform/posix/ProgramRunner.h"

namespace skiffwise {

inline constexpr int kDoctorFoundNothing = 0;
inline constexpr int kDoctorFoundFailures = 1;

struct DoctorSetup {
  std::string exchangeDirectory;
  FileTime now;
  MacCheckSetup mac;
  // Nautilus's extension folder, where one module must register the menu.
  std::optional<std::string> nautilusExtensionFolder;
};

// Runs every check in order, printing each line to out as soon as it is
// known. 0 when nothing failed, 1 when something did or out could not be
// written.
[[nodiscard]] int runDoctorChecks(const DoctorSetup& setup, HostFileSystem& files, ProgramRunner& runner,
                                  std::ostream& out);

}  // namespace skiffwise
