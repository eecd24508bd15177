#pragma once

namespace skiffwise {

// SIGINT and SIGTERM call handler from now on, with interrupted calls
// restarted, so that the work in hand is not failed half-way.
void onStopSignals(void (*handler)(int));

}  // namespace skiffwise
