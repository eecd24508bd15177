#include "tools/host/DoctorCommand.h"

#include <iostream>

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
#if defined(__APPLE__)
  setup.macChecks = true;
#else
  setup.nautilusExtensionFolder = options.nautilusExtensions;
#if defined(SKIFFWISE_NAUTILUS_EXTENSION_DIR)
  if (!setup.nautilusExtensionFolder) setup.nautilusExtensionFolder = SKIFFWISE_NAUTILUS_EXTENSION_DIR;
#endif
#endif
  if (options.bundle) {
    // As the system's tools and log name it: absolute, without a final "/".
    setup.mac.bundle = absolutePath(*options.bundle);
  }
  setup.mac.fix = options.fix;
  PosixFileSystem files;
  PosixProgramRunner runner;
  return runDoctorChecks(setup, files, runner, std::cout);
}

}  // namespace skiffwise::host
