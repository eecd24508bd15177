// Skiffwise.app's executable: a host application to try the extension with.
// It publishes the sample snapshot from its bundle's Resources (or the tree
// of --tree DIR), logs every request it takes, moves nothing, and quits
// after some minutes without a request.
#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/posix/PosixHostFileSystem.h"
#include "tools/host/ExchangeDirectoryOption.h"
#include "tools/sample-host/SampleHost.h"
#include "tools/support/AbsolutePath.h"
#include "tools/support/CommandLine.h"
#include "tools/support/StopSignals.h"
#if defined(__APPLE__)
#include "platform/macos/ExecutablePath.h"
#include "platform/macos/SystemLog.h"
#endif

using namespace skiffwise;

namespace {

std::atomic<FolderWatch*> watching{nullptr};
static_assert(std::atomic<FolderWatch*>::is_always_lock_free);

// While it watches, a signal ends the watch and it quits as when idle;
// before and after, the signal does what it always does, which leaves
// nothing half-done: a claimed request is delivered by the next taker.
extern "C" void stopWatching(int signal) {
  if (FolderWatch* watch = watching.load()) {
    watch->stop();
  } else {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

// Under the application's own name in the system log on a Mac; elsewhere,
// where it is only tried, on standard error.
#if defined(__APPLE__)
class Log final : public SampleHostLog {
 public:
  void write(const std::string& line) override { log_.write(line); }

 private:
  SystemLog log_{SKIFFWISE_HOST_BUNDLE_IDENTIFIER, "requests"};
};
#else
class Log final : public SampleHostLog {
 public:
  void write(const std::string& line) override { std::cerr << "Skiffwise: " << line << std::endl; }
};
#endif

// This program's own file, however it was started: argv[0] may be a bare
// name or relative to another folder.
std::string ownExecutable() {
#if defined(__APPLE__)
  if (auto path = executablePath()) return std::move(*path);
  throw std::runtime_error("cannot find its own executable");
#else
  // Linux, where it is only tried.
  return std::filesystem::read_symlink("/proc/self/exe").string();
#endif
}

// Contents/Resources beside Contents/MacOS, where the executable is.
std::string sampleSnapshot() {
  const std::string executable = ownExecutable();
  std::string snapshot = executable.substr(0, executable.rfind('/')) + "/../Resources/menu-snapshot.json";
  if (const std::string why = absolutePathArgument()(snapshot); !why.empty()) throw std::runtime_error(why);
  return snapshot;
}

int run(int argc, char** argv) {
  CLI::App app{"A host application to try the Skiffwise extension with", "Skiffwise"};
  std::optional<std::string> home;
  std::optional<std::string> tree;
  const CLI::Validator absolutePath = absolutePathArgument();
  addHomeOption(app, home, "Home directory whose exchange directory is meant");
  app.add_option("--tree", tree, "Publish the tree of this folder instead of the sample snapshot")
      ->transform(absolutePath);
  // macOS may add its own arguments (-psn_...) to an application it opens.
  app.allow_extras();
  CLI11_PARSE(app, argc, argv);

  SampleHostSetup setup;
  setup.exchangeDirectory = host::exchangeDirectoryFor(home);
  setup.snapshotFile = sampleSnapshot();
  setup.tree = tree;
  setup.watching = &watching;
  onStopSignals(stopWatching);
  PosixHostFileSystem files;
  Log log;
  return runSampleHost(setup, files, files, log);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "Skiffwise: " << error.what() << "\n";
    return 1;
  }
}
