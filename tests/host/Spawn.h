#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace skiffwise {

struct Streams {
  std::string in = "/dev/null";
  std::string out = "/dev/null";
  std::string err = "/dev/null";
  // When set, standard output is this descriptor instead of out.
  int outDescriptor = -1;
  // When set, the largest file the program may write (ulimit -f), in bytes.
  rlim_t fileSizeLimit = RLIM_INFINITY;
};

// Starts argv (argv[0] a path) with its standard streams on the files
// given, and does not wait for it.
inline pid_t spawnProgram(const std::vector<std::string>& argv, const Streams& streams) {
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // As a shell would start it, whatever this process ignores.
    signal(SIGPIPE, SIG_DFL);
    const int in = open(streams.in.c_str(), O_RDONLY);
    const int out = streams.outDescriptor >= 0
                        ? streams.outDescriptor
                        : open(streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
    const rlimit limit{streams.fileSizeLimit, streams.fileSizeLimit};
    if (streams.fileSizeLimit != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    execv(args[0], args.data());
    _exit(127);
  }
  return child;
}

// The exit status, or -1 when it did not exit.
inline int exitStatusOf(pid_t child) {
  int status = 0;
  if (child <= 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace skiffwise
