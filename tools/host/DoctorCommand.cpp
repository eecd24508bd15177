#include "tools/host/DoctorCommand.h"

#include <iostream>
#include <utility>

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
  if (options.bundle) {
    // As the system's tools and log name it: absolute, without a final "/".
    auto bundle = absolutePath(*options.bundle);
    while (bundle.size() > 1 && bundle.ends_with('/')) bundle.pop_back();
    setup.mac.bundle = std::move(bundle);
  }
  setup.mac.fix = options.fix;
  PosixFileSystem files;
  PosixProgramRunner runner;
  return runDoctorChecks(setup, files, runner, std::cout);
}

}  // namespace skiffwise::host
