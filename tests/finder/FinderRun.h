/*
 * Starts the program at SKIFFWISE_FINDER_PATH in a child process, sends its output to two files in
 * scratch and reads them back once it has ended. The file names are fixed, so runs that share a
 * scratch directory must not overlap.
 */
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/RegularFile.h"

namespace skiffwise {

struct FinderRun {
  // Stays -1 when the fork fails or a signal ends the child.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs the stand-in Finder with args; standard input is /dev/null, so it is
// never a terminal.
inline FinderRun runFinder(const std::vector<std::string>& args, const std::filesystem::path& scratch) {
  const std::string outPath = (scratch / "stdout").string();
  const std::string errPath = (scratch / "stderr").string();
  std::vector<char*> argv{const_cast<char*>(SKIFFWISE_FINDER_PATH)};
  // The pointers borrow from args, which outlives the execv.
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    execv(argv[0], argv.data());
    // Reached only when execv fails; 127 then becomes the status.
    _exit(127);
  }
  FinderRun run;
  int wait = 0;
  if (child > 0 && waitpid(child, &wait, 0) == child && WIFEXITED(wait)) run.status = WEXITSTATUS(wait);
  run.out = readRegularFile(outPath).value_or("");
  run.err = readRegularFile(errPath).value_or("");
  return run;
}

}  // namespace skiffwise
