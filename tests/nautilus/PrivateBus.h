#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <string>

namespace skiffwise::nautilus {

// A session bus of this process's own, started at first use and stopped
// at exit, on which the host bundle identifier is an activatable service
// that only notes each start.
class PrivateBus {
 public:
  // Null when no bus could be started (the reason is in failure()).
  static PrivateBus* get();

  // How many times the bus has started the host so far.
  [[nodiscard]] std::size_t hostStarts() const;

  static std::string failure();

  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  ~PrivateBus();

 private:
  PrivateBus() = default;
  std::filesystem::path folder_;
  int pid_ = 0;
  GDBusConnection* connection_ = nullptr;
};

}  // namespace skiffwise::nautilus
