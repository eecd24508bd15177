#pragma once

#include "exchange/HostFileSystem.h"

namespace skiffwise {

// SIGINT, SIGTERM and SIGHUP call handler from now on. A call they
// interrupt fails with EINTR rather than go on, so that a stop ends even a
// write that blocks; a caller that is not stopping makes it again.
void onStopSignals(void (*handler)(int));

// From now on the stop signals ask this process to stop, as onStopSignals
// says: stopAsked() tells, and the watch given to stopOnSignal is stopped.
void askToStopOnSignals();
[[nodiscard]] bool stopAsked();
// The watch that a stop ends from now on, or none; set before its waits.
void stopOnSignal(FolderWatch* watch);

}  // namespace skiffwise
