/*
 * Runs the exchange, macOS and, when a folder is set, Nautilus checks through one report callback,
 * which prints each line and remembers whether one failed.
 */
#include "host/doctor/Doctor.h"

#include "host/doctor/CheckLine.h"
#include "host/doctor/ExchangeChecks.h"
#include "host/doctor/NautilusChecks.h"

namespace skiffwise {

int runDoctorChecks(const DoctorSetup& setup, HostFileSystem& files, ProgramRunner& runner,
                    std::ostream& out) {
  bool failed = false;
  const CheckReport report = [&](const CheckLine& line) {
    failed = failed || line.verdict == CheckLine::Verdict::fail;
    out << formatCheckLine(line) << std::flush;
  };
  checkExchange(setup.exchangeDirectory, files, setup.now, report);
  runMacChecks(setup.mac, files, runner, report);
  if (setup.nautilusExtensionFolder) checkNautilusModules(*setup.nautilusExtensionFolder, files, report);
  // A stream's failed state stays set, so one test at the end also catches a write that failed
  // earlier.
  return failed || !out ? kDoctorFoundFailures : kDoctorFoundNothing;
}

}  // namespace skiffwise
