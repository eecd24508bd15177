/*
 * Turns the doctor options into a setup, runs the checks against the real file system and real
 * programs, and hands back their status. The checks write their report to a stream whose buffer
 * passes the text on to C's stdout and keeps the errno of the first failure. After that nothing
 * more is written, and the failure is reported once, when the checks have returned.
 */
#include "tools/host/DoctorCommand.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <system_error>

#include "host/HostPaths.h"
#include "host/doctor/Doctor.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/posix/ProgramRunner.h"
#include "tools/host/ExchangeDirectoryOption.h"
#include "tools/support/StandardOutput.h"

namespace skiffwise::host {

namespace {

// Standard output as a stream that keeps the error of its first failed
// write, which later calls would otherwise overwrite.
class StandardOutputBuffer final : public std::streambuf {
 public:
  [[nodiscard]] int error() const { return error_; }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    if (error_ != 0) return 0;
    // Cleared first, so that an errno left by an earlier call is not taken for this write's; when
    // fwrite sets none, failed() records EIO.
    errno = 0;
    const auto written = std::fwrite(text, 1, static_cast<std::size_t>(size), stdout);
    if (written != static_cast<std::size_t>(size)) failed();
    return static_cast<std::streamsize>(written);
  }
  int_type overflow(int_type c) override {
    // No put area is ever set, so single characters arrive here; eof as the argument carries no
    // character and must still be answered with something other than eof, which would mean
    // failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override {
    if (error_ != 0) return -1;
    errno = 0;
    if (std::fflush(stdout) == 0) return 0;
    failed();
    return -1;
  }

 private:
  void failed() { error_ = errno != 0 ? errno : EIO; }

  int error_ = 0;
};

}  // namespace

int runDoctor(const DoctorOptions& options) {
  DoctorSetup setup;
  setup.exchangeDirectory = exchangeDirectoryFor(options.home);
  setup.now = fileTimeNow();
#if !defined(__APPLE__)
  setup.nautilusExtensionFolder = options.nautilusExtensions;
#if defined(SKIFFWISE_NAUTILUS_EXTENSION_DIR)
  if (!setup.nautilusExtensionFolder) setup.nautilusExtensionFolder = SKIFFWISE_NAUTILUS_EXTENSION_DIR;
#endif
#endif
  if (options.bundle) {
    // As the system's tools and log name it: absolute, without a final "/",
    // through no symbolic link (a Mac's /tmp is one).
    std::error_code unresolved;
    const auto real = std::filesystem::canonical(*options.bundle, unresolved);
    // A path that cannot be resolved, such as a bundle that does not exist, goes on as given.
    setup.mac.bundle = unresolved ? *options.bundle : real.string();
  }
  if (const auto home = userHomeFor(options.home); !home.empty()) {
    setup.mac.applicationsFolders.push_back(pathIn(home, "Applications"));
  }
  setup.mac.fix = options.fix;
  PosixHostFileSystem files;
  PosixProgramRunner runner;
  StandardOutputBuffer buffer;
  std::ostream out(&buffer);
  const int status = runDoctorChecks(setup, files, runner, out);
  if (buffer.error() != 0) failedOutput(buffer.error());
  return status;
}

}  // namespace skiffwise::host
