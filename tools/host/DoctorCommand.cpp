#include "tools/host/DoctorCommand.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "host/HostPaths.h"
#include "host/doctor/Doctor.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/ProgramRunner.h"
#include "tools/host/ExchangeDirectoryOption.h"

namespace skiffwise::host {

int runDoctor(const DoctorOptions& options) {
  DoctorSetup setup;
  setup.exchangeDirectory = exchangeDirectoryFor(options.home);
  setup.now = fileTimeNow();
  if (options.bundle) {
    // As the system's tools and log name it: absolute, without a final "/",
    // through no symbolic link (a Mac's /tmp is one).
    std::error_code unresolved;
    const auto real = std::filesystem::canonical(*options.bundle, unresolved);
    setup.mac.bundle = unresolved ? *options.bundle : real.string();
  }
  setup.mac.fix = options.fix;
  PosixFileSystem files;
  PosixProgramRunner runner;
  return runDoctorChecks(setup, files, runner, std::cout);
}

}  // namespace skiffwise::host
