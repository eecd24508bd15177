#pragma once

#include <string>
#include <vector>

namespace skiffwise {

struct DryRun {
  int status = -1;
  // The words of each printed command, unquoted.
  std::vector<std::vector<std::string>> commands;
  std::string err;
};

// Runs argv (argv[0] a path) with standard input from /dev/null and reads
// what it prints as shell command lines.
DryRun runDry(const std::vector<std::string>& argv);

}  // namespace skiffwise
