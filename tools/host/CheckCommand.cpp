/*
 * Checks one snapshot file and prints the verdict's line: to standard output with status 0 if it
 * yields a menu, otherwise as a warning with status 1.
 */
#include "exchange/ExchangeDirectory.h"
#include "host/SnapshotCheck.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tools/host/Commands.h"
#include "tools/host/ExchangeDirectoryOption.h"
#include "tools/support/StandardOutput.h"

namespace skiffwise::host {

int runCheck(const CheckOptions& options) {
  // A file given by name wins, and home then goes unused.
  const std::string path =
      options.file ? *options.file : exchangeDirectoryFor(options.home) + std::string(kSnapshotFileName);
  PosixHostFileSystem files;
  const auto verdict = checkSnapshotFile(files, path);
  if (!verdict.menu()) {
    warn(verdict.line);
    return 1;
  }
  return writeToStandardOutput(verdict.line, "\n") ? 0 : 1;
}

}  // namespace skiffwise::host
