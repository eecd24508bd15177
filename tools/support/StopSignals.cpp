#include "tools/support/StopSignals.h"

#include <signal.h>

#include <atomic>
#include <csignal>

namespace skiffwise {

namespace {

volatile std::sig_atomic_t asked = 0;
std::atomic<FolderWatch*> watchToStop{nullptr};
static_assert(std::atomic<FolderWatch*>::is_always_lock_free);

extern "C" void askToStop(int) {
  asked = 1;
  if (FolderWatch* watch = watchToStop.load()) watch->stop();
}

}  // namespace

void onStopSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a call blocked on a full pipe or a hung mount returns
  // with EINTR, so that the stop is seen within the second.
  action.sa_flags = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void askToStopOnSignals() { onStopSignals(askToStop); }

bool stopAsked() { return asked != 0; }

void stopOnSignal(FolderWatch* watch) { watchToStop = watch; }

}  // namespace skiffwise
