#include "tools/host/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "exchange/PrintableText.h"

namespace skiffwise::host {

namespace {

// errno when the line did not all get there, 0 when it did.
int writeLine(std::FILE* stream, std::string_view line) {
  errno = 0;
  const bool written =
      std::fwrite(line.data(), 1, line.size(), stream) == line.size() && std::fputc('\n', stream) != EOF;
  if (std::fflush(stream) == 0 && written) return 0;
  return errno != 0 ? errno : EIO;
}

}  // namespace

bool printLine(std::string_view line) {
  const int error = writeLine(stdout, line);
  if (error != 0) failedOutput(error);
  return error == 0;
}

void failedOutput(int error) {
  warn(std::string("cannot write to standard output: ") + std::strerror(error));
}

void warn(std::string_view line) { static_cast<void>(writeLine(stderr, printableText(line))); }

}  // namespace skiffwise::host
