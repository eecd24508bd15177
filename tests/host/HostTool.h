/*
 * Test fixture that runs skiffwise-host as a child process and hands back its exit status and
 * output. Each test gets its own home and scratch folder; the exchange paths are worked out from
 * that home, and homeArgs points the program at it. Tests use run for plain calls and runWith when
 * a standard stream has to be redirected.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "host/HostPaths.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/Spawn.h"
#include "tests/support/FileContent.h"
#include "tests/support/RunProgram.h"

namespace skiffwise {

// skiffwise-host run as a program against a temporary home.
class HostTool : public testing::Test {
 protected:
  static std::vector<std::string> command(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SKIFFWISE_HOST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  static ProgramRun run(const std::vector<std::string>& args) { return runProgram(command(args)); }

  // With standard input from a file, or standard output to one.
  ProgramRun runWith(const std::vector<std::string>& args, Streams streams) const {
    const std::string out = (scratch.path() / "out").string();
    const std::string err = (scratch.path() / "err").string();
    // Output is captured only while it would go to /dev/null; with another target, result.out
    // stays empty. Standard error is captured either way.
    const bool ownOut = streams.out == "/dev/null";
    if (ownOut) streams.out = out;
    streams.err = err;
    ProgramRun result;
    result.status = exitStatusOf(spawnProgram(command(args), streams));
    if (ownOut) result.out = fileContent(out).value_or("");
    result.err = fileContent(err).value_or("");
    return result;
  }

  std::vector<std::string> homeArgs(std::vector<std::string> args) const {
    // Needs at least the subcommand in args: {"take", "--watch"} becomes {"take", "--home",
    // <home>, "--watch"}.
    args.insert(args.begin() + 1, {"--home", home.path().string()});
    return args;
  }

  TemporaryDirectory home;
  TemporaryDirectory scratch;
  const std::string exchange = exchangeDirectoryPath(home.path().string());
  const std::string snapshot = exchange + std::string(kSnapshotFileName);
  const std::string requests = pathIn(exchange, kRequestsFolderName);
};

}  // namespace skiffwise
