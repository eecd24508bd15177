#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace skiffwise::host {

// Every path in the options is absolute already, made so while the
// arguments were read.
struct CheckOptions {
  std::optional<std::string> home;
  std::optional<std::string> file;
};

struct PublishOptions {
  std::optional<std::string> home;
  // A file, or "-" for standard input.
  std::optional<std::string> file;
  std::optional<std::string> tree;
  std::size_t depth = 0;
};

struct TakeOptions {
  std::optional<std::string> home;
  bool watch = false;
  // Linux: owned on the session bus while watching.
  std::optional<std::string> busName;
};

// Each returns the process's exit status.
int runCheck(const CheckOptions& options);
int runPublish(const PublishOptions& options);
int runTake(const TakeOptions& options);

}  // namespace skiffwise::host
