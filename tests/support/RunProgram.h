#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/TemporaryDirectory.h"
#include "tests/support/FileContent.h"

namespace skiffwise {

struct ProgramRun {
  int status = -1;  // the exit status, or -1 when it did not exit
  std::string out;
  std::string err;
};

// A device that fails every write as a full disk does; macOS has none.
#if defined(__linux__)
inline constexpr const char* kFullDevice = "/dev/full";
#else
inline constexpr const char* kFullDevice = nullptr;
#endif

// Where a program's standard output goes: a file that is kept, a full
// disk (only where there is kFullDevice), or a pipe nobody reads.
enum class StandardOutput { kept, fullDisk, closedPipe };

// Runs argv (argv[0] a path) to its end with standard input from /dev/null,
// so that it is never a terminal, and keeps what it printed.
inline ProgramRun runProgram(const std::vector<std::string>& argv,
                             StandardOutput standardOutput = StandardOutput::kept) {
  const TemporaryDirectory scratch;
  const std::string outPath = (scratch.path() / "stdout").string();
  const std::string errPath = (scratch.path() / "stderr").string();
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  int unread[2] = {-1, -1};
  if (standardOutput == StandardOutput::closedPipe) {
    if (pipe(unread) != 0) return {};
    // Closed before the child starts: while any process held the read end,
    // an early write would fill the pipe rather than fail.
    close(unread[0]);
  }
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    int out = -1;
    switch (standardOutput) {
      case StandardOutput::kept:
        out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
      case StandardOutput::fullDisk:
        if (kFullDevice != nullptr) out = open(kFullDevice, O_WRONLY);
        break;
      case StandardOutput::closedPipe:
        out = unread[1];
        break;
    }
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(args[0], args.data());
    _exit(127);
  }
  if (unread[1] >= 0) close(unread[1]);
  ProgramRun run;
  int wait = 0;
  if (child > 0 && waitpid(child, &wait, 0) == child && WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  run.out = fileContent(outPath).value_or("");
  run.err = fileContent(errPath).value_or("");
  return run;
}

// Runs argv as runProgram does in the working directory folder, which is
// removed first when the program is to find none.
enum class WorkingDirectory { kept, removed };
inline ProgramRun runProgramIn(const std::string& folder, WorkingDirectory workingDirectory,
                               const std::vector<std::string>& argv) {
  std::vector<std::string> shell{"/bin/sh", "-c",
                                 workingDirectory == WorkingDirectory::removed
                                     ? R"(cd "$0" && rmdir "$0" && exec "$@")"
                                     : R"(cd "$0" && exec "$@")",
                                 folder};
  shell.insert(shell.end(), argv.begin(), argv.end());
  return runProgram(shell);
}

}  // namespace skiffwise
