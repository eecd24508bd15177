#include "tools/host/StandardOutput.h"

#include <cstdio>

#include "exchange/PrintableText.h"

namespace skiffwise::host {

namespace {

bool writeLine(std::FILE* stream, std::string_view line) {
  const bool written =
      std::fwrite(line.data(), 1, line.size(), stream) == line.size() && std::fputc('\n', stream) != EOF;
  return std::fflush(stream) == 0 && written;
}

}  // namespace

bool printLine(std::string_view line) { return writeLine(stdout, line); }

void warn(std::string_view line) { static_cast<void>(writeLine(stderr, printableText(line))); }

}  // namespace skiffwise::host
