/*
 * Runs one thread that sleeps until a deadline guarded by mutex_; restart() moves the deadline,
 * and the destructor wakes the thread and joins it.
 */
#include "tools/sample-host/IdleTimer.h"

#include <utility>

namespace skiffwise {

IdleTimer::IdleTimer(std::chrono::milliseconds idle, std::function<void()> onIdle)
    : idle_(idle), onIdle_(std::move(onIdle)), deadline_(std::chrono::steady_clock::now() + idle) {
  thread_ = std::thread([this] { wait(); });
}

IdleTimer::~IdleTimer() {
  {
    const std::lock_guard lock(mutex_);
    ending_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

void IdleTimer::restart() {
  {
    const std::lock_guard lock(mutex_);
    deadline_ = std::chrono::steady_clock::now() + idle_;
  }
  changed_.notify_one();
}

void IdleTimer::wait() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    // A timeout alone is not enough: restart() may have moved deadline_ before this thread got the
    // lock back.
    if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= deadline_) {
      // Unlocked first, so that onIdle_ can call restart() without a deadlock.
      lock.unlock();
      onIdle_();
      return;
    }
  }
}

}  // namespace skiffwise
