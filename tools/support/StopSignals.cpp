/*
 * Installs one handler for both stop signals through sigaction, which leaves it in place after its
 * first call.
 */
#include "tools/support/StopSignals.h"

#include <signal.h>

namespace skiffwise {

void onStopSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace skiffwise
