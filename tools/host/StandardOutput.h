#pragma once

#include <string_view>

namespace skiffwise::host {

// Writes line and a line feed to standard output and flushes it: false when
// it did not all get there (a closed pipe, a full disk), after saying why on
// standard error.
[[nodiscard]] bool printLine(std::string_view line);

// Says on standard error that standard output failed with error.
void failedOutput(int error);

// The same to standard error, whose failure nobody could be told of, with
// the names and paths in it shown as printableText shows them.
void warn(std::string_view line);

}  // namespace skiffwise::host
