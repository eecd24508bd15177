#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/doctor/CheckLine.h"
#include "platform/posix/ProgramRunner.h"

namespace skiffwise {

// The outside tools that the macOS checks ask, each run with a time limit.
struct Tools {
  ProgramRunner& runner;
  std::chrono::milliseconds limit;

  // The run of a tool that ran to its exit, whatever its status, or the line
  // that stands for the check named what: a skip when the tool is absent, a
  // failure when it hung or could not be run.
  [[nodiscard]] std::variant<ProgramResult, CheckLine> run(const std::vector<std::string>& argv,
                                                           const std::string& what) const;
};

// argv as a person would type it into a shell.
[[nodiscard]] std::string commandText(const std::vector<std::string>& argv);

// The first line of text that holds more than white space, trimmed; for a
// tool's complaint.
[[nodiscard]] std::string firstLine(std::string_view text);

// text with its ASCII capitals made small.
[[nodiscard]] std::string inLowerCase(std::string_view text);

// The parts with separator between each two.
[[nodiscard]] std::string joined(const std::vector<std::string>& parts, std::string_view separator);

// Every line of text that holds more than white space, trimmed.
[[nodiscard]] std::vector<std::string> linesOf(std::string_view text);

// What a tool said of its failure: standard error's words, else standard
// output's (plutil prints its complaint there).
[[nodiscard]] std::vector<std::string> complaintOf(const ProgramResult& result);

// A failure: lead, then the first line of the tool's complaint (or "no word
// of why"), with its other lines below; without a lead, the complaint alone.
[[nodiscard]] CheckLine complaintLine(std::string what, const std::string& lead, const ProgramResult& result,
                                      std::string mend);

// The failure of a tool that exited with a non-zero status, in its words.
[[nodiscard]] CheckLine toolFailed(const std::string& what, const std::vector<std::string>& argv,
                                   const ProgramResult& result);

}  // namespace skiffwise
