#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace skiffwise {

// How a program's run ended, and what it printed until then.
struct ProgramResult {
  enum class Ending { exited, signalled, timedOut, notFound, failed };
  Ending ending = Ending::failed;
  // The exit status when it exited.
  int exitStatus = -1;
  std::string out;
  std::string err;
  // Why it was not found, could not be run, or ended by a signal.
  std::string reason;

  [[nodiscard]] bool succeeded() const { return ending == Ending::exited && exitStatus == 0; }
};

// Runs other programs.
class ProgramRunner {
 public:
  virtual ~ProgramRunner() = default;
  // Runs argv[0], looked up on PATH unless it holds a "/", with argv as its
  // arguments, each passed as it is: no shell sees them. Standard input is
  // empty. The run ends when the program exits, with what it wrote until
  // then: processes that it started and that still hold its streams are
  // none of the run's. A run still going after limit is killed with every
  // process in its group, those it started included.
  [[nodiscard]] virtual ProgramResult run(const std::vector<std::string>& argv,
                                          std::chrono::milliseconds limit) = 0;
};

// Through fork and exec.
class PosixProgramRunner final : public ProgramRunner {
 public:
  ProgramResult run(const std::vector<std::string>& argv, std::chrono::milliseconds limit) override;
};

}  // namespace skiffwise
