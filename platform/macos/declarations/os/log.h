// Our own declarations of the few unified-log interfaces that the sample
// host application uses, so that its C++ compiles where the SDK does not
// exist. Only the Linux compile check puts this directory on the include
// path.
#pragma once

#include <stdint.h>

typedef struct os_log_s* os_log_t;
typedef uint8_t os_log_type_t;
enum : os_log_type_t {
  OS_LOG_TYPE_DEFAULT = 0x00,
  OS_LOG_TYPE_INFO = 0x01,
  OS_LOG_TYPE_DEBUG = 0x02,
  OS_LOG_TYPE_ERROR = 0x10,
  OS_LOG_TYPE_FAULT = 0x11,
};

extern "C" os_log_t os_log_create(const char* subsystem, const char* category);

// Stands for the macro: the format must be a literal, and the compiler
// checks it and its arguments with the log's own directives (%{public}s).
extern "C" void skiffwise_declared_os_log(os_log_t log, os_log_type_t type, const char* format, ...)
    __attribute__((format(os_log, 3, 4)));
#define os_log_with_type(log, type, format, ...) \
  skiffwise_declared_os_log(log, type, "" format, ##__VA_ARGS__)
