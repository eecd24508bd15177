/*
 * Creates one log object for each SystemLog and writes every line to it as public text.
 */
#include "platform/macos/SystemLog.h"

#include <os/log.h>

namespace skiffwise {

SystemLog::SystemLog(const char* subsystem, const char* category)
    : log_(os_log_create(subsystem, category)) {}

void SystemLog::write(const std::string& line) {
  // The line is an argument, not the format, so a percent sign in it prints as itself.
  os_log_with_type(log_, OS_LOG_TYPE_DEFAULT, "%{public}s", line.c_str());
}

}  // namespace skiffwise
