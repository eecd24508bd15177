#pragma once

#include <string_view>

namespace skiffwise {

// Writes text, then end, to standard output with write(2), joining nothing
// and buffering nothing: true when all of it got there. Otherwise false,
// after saying why on standard error (a full disk, a closed pipe), except
// when a signal interrupted a write and stopped (when given) then says
// true: a stop is no failure of the output, and ends even a blocked write.
[[nodiscard]] bool writeToStandardOutput(std::string_view text, std::string_view end = {},
                                         bool (*stopped)() = nullptr);

// Says on standard error that standard output failed with error.
void failedOutput(int error);

// line and a line feed on standard error, whose failure nobody could be
// told of, with the names and paths in it shown as printableText shows them.
void warn(std::string_view line);

}  // namespace skiffwise
