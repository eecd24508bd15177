#pragma once

#include <string>

// What os/log.h's log object is to C++.
struct os_log_s;

namespace skiffwise {

// The unified system log of macOS, under a subsystem and category of its
// own: log stream --predicate 'subsystem == "<subsystem>"' shows its lines.
class SystemLog {
 public:
  SystemLog(const char* subsystem, const char* category);
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;

  // In clear: the system log would hide a dynamic text as <private>.
  void write(const std::string& line);

 private:
  os_log_s* log_;
};

}  // namespace skiffwise
