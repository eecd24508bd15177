#pragma once

#include <string_view>

namespace skiffwise {

// Writes text, then end, to standard output with write(2), joining nothing
// and buffering nothing: true when all of it got there. Otherwise false,
// after saying why on standard error (a full disk, a closed pipe), except
// when a signal interrupted a write to ask for a stop (StopSignals.h): a
// stop is no failure of the output, and ends even a write that blocks.
[[nodiscard]] bool writeToStandardOutput(std::string_view text, std::string_view end = {});

// Says on standard error that standard output failed with error.
void failedOutput(int error);

// line and a line feed on standard error, whose failure nobody could be
// told of, with the names and paths in it shown as printableText shows them;
// given up, as above, on a stop.
void warn(std::string_view line);

}  // namespace skiffwise
