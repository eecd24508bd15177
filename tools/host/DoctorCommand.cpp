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
#endif
  if (options.bundle) setup.mac.bundle = *options.bundle;
  setup.mac.fix = options.fix;
  PosixFileSystem files;
  PosixProgramRunner runner;
  return runDoctorChecks(setup, files, runner, std::cout);
}

}  // namespace skiffwise::host
