/*
 * Sends every line through writeAndFlush, so that a failure shows at once; text for standard error
 * passes through printableText first, while standard output gets its bytes unchanged.
 */
#include "tools/host/StandardOutput.h"

#include <cstdio>

#include "exchange/PrintableText.h"
#include "tools/support/StandardOutput.h"

namespace skiffwise::host {

bool printLine(std::string_view line) {
  const int error = writeAndFlush(stdout, line, "\n");
  if (error != 0) failedOutput(error);
  return error == 0;
}

void failedOutput(int error) { warn(standardOutputFailure(error)); }

void warn(std::string_view line) { static_cast<void>(writeAndFlush(stderr, printableText(line), "\n")); }

}  // namespace skiffwise::host
