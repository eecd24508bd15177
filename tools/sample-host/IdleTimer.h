#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace skiffwise {

// Calls onIdle once, on a thread of its own, when restart() has not been
// called for idle; not at all if it is destroyed first.
class IdleTimer {
 public:
  IdleTimer(std::chrono::milliseconds idle, std::function<void()> onIdle);
  IdleTimer(const IdleTimer&) = delete;
  IdleTimer& operator=(const IdleTimer&) = delete;
  ~IdleTimer();

  void restart();

 private:
  void wait();

  const std::chrono::milliseconds idle_;
  const std::function<void()> onIdle_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::chrono::steady_clock::time_point deadline_;
  bool ending_ = false;
  std::thread thread_;
};

}  // namespace skiffwise
