#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skiffwise::finder {

// Every path in the options is absolute already, made so while the
// arguments were read.
struct MenuOptions {
  std::optional<std::string> home;
  std::uint64_t kind = 0;
  bool json = false;
  bool count = false;
};

struct ChooseOptions {
  std::optional<std::string> home;
  bool hostRunning = false;
  std::optional<std::string> bundle;
  std::optional<std::int64_t> tag;
  std::vector<std::string> paths;
};

// Each returns the process's exit status.
int runMenu(const MenuOptions& options);
int runChoose(const ChooseOptions& options);

}  // namespace skiffwise::finder
