#pragma once

#include "platform/posix/SystemCalls.h"

namespace skiffwise {

// An open file descriptor, closed through the calls that opened it.
class Descriptor {
 public:
  Descriptor(SystemCalls& calls, int fd) : calls_(calls), fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) calls_.close(fd_);
  }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  [[nodiscard]] SystemCalls& calls() const { return calls_; }
  // Holds fd from now on, the one held before closed.
  void reset(int fd) {
    if (fd_ >= 0) calls_.close(fd_);
    fd_ = fd;
  }
  // Gives up the descriptor, for a holder of its own.
  [[nodiscard]] int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes now, for a caller that needs the outcome: 0 or -1 with errno.
  [[nodiscard]] int close() {
    const int fd = fd_;
    fd_ = -1;
    return calls_.close(fd);
  }

 private:
  SystemCalls& calls_;
  int fd_;
};

}  // namespace skiffwise
