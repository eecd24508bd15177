/*
 * Writes a command's output in one call and turns a failure into one line on standard error.
 */
#include "tools/finder/StandardOutput.h"

#include <cstdio>
#include <iostream>

#include "tools/support/StandardOutput.h"

namespace skiffwise::finder {

bool writeToStandardOutput(std::string_view text) {
  const int error = writeAndFlush(stdout, text);
  if (error != 0) std::cerr << standardOutputFailure(error) << "\n";
  return error == 0;
}

}  // namespace skiffwise::finder
