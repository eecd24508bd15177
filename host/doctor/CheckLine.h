#pragma once

#include <functional>
#include <string>
#include <vector>

namespace skiffwise {

// One check's outcome, printed as one line: "ok: <what>: <why>",
// "fail: <what>: <why>; <mend>" or "skip: <what>: <why>", with the details
// indented below it.
struct CheckLine {
  enum class Verdict { ok, fail, skip };
  Verdict verdict = Verdict::ok;
  std::string what;
  // What was found.
  std::string why;
  // How to mend it, for a failure.
  std::string mend;
  std::vector<std::string> details;
};

[[nodiscard]] CheckLine okLine(std::string what, std::string why);
[[nodiscard]] CheckLine failLine(std::string what, std::string why, std::string mend);
[[nodiscard]] CheckLine skipLine(std::string what, std::string why);

// The line and its details, each ending in "\n", the names and paths in
// them shown as printableText shows them.
[[nodiscard]] std::string formatCheckLine(const CheckLine& line);

// Where the checks hand each outcome as soon as it is known.
using CheckReport = std::function<void(CheckLine)>;

}  // namespace skiffwise
