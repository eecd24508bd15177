/*
 * Prints waiting requests to standard output, in one pass of takeAll without the watch option, or
 * in a pass whenever the watch calls for one. Each request is claimed, printed and removed in that
 * order, so one that was printed but not removed may be printed again, while one never printed is
 * not removed. A stop signal is looked at between requests, and also reaches the wait through the
 * folder watch that runTake registers for as long as it serves.
 */
#include <memory>
#include <string>
#include <variant>

#include "exchange/ExchangeDirectory.h"
#include "host/DeliveryLine.h"
#include "host/HostPaths.h"
#include "host/RequestTaker.h"
#include "host/RequestsWatch.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tools/host/BusName.h"
#include "tools/host/Commands.h"
#include "tools/host/ExchangeDirectoryOption.h"
#include "tools/support/StandardOutput.h"
#include "tools/support/StopSignals.h"

namespace skiffwise::host {

namespace {

Drained takeAll(RequestTaker& taker) {
  std::string line;
  while (!stopAsked()) {
    auto next = taker.next(fileTimeNow());
    // Once a stop is asked, getting no request does not prove that none waits, so it counts as
    // stopped, not empty.
    if (std::holds_alternative<NoRequest>(next)) return stopAsked() ? Drained::stopped : Drained::empty;
    if (const auto* fault = std::get_if<FileFault>(&next)) {
      warn(fault->reason);
      return Drained::failed;
    }
    if (const auto* rejected = std::get_if<RejectedRequest>(&next)) {
      warn("rejected " + rejected->name + ": " + rejected->reason);
      continue;
    }
    if (const auto* stray = std::get_if<StrayClaim>(&next)) {
      warn("warning: skipped " + stray->reason);
      continue;
    }
    const auto& taken = std::get<TakenRequest>(next);
    // Undelivered, it stays claimed, and the next taker delivers it.
    if (!composeDeliveryLine(line, taken)) {
      warn("cannot print " + taken.name + ": a text of it is not UTF-8");
      return Drained::failed;
    }
    if (!writeToStandardOutput(line)) return stopAsked() ? Drained::stopped : Drained::failed;
    if (const auto fault = taker.done(taken)) {
      warn(fault->reason);
      return Drained::failed;
    }
  }
  return Drained::stopped;
}

}  // namespace

int runTake(const TakeOptions& options) {
  // The request in hand is finished first, up to a write that blocks.
  askToStopOnSignals();
  const std::string exchange = exchangeDirectoryFor(options.home);
  PosixHostFileSystem files;
  RequestTaker taker(files, files, exchange, stopAsked);
  // A stop during the single pass exits with 0, as an empty folder does; only a failure gives 1.
  if (!options.watch) return takeAll(taker) == Drained::failed ? 1 : 0;
  auto started = RequestsWatch::start(files, exchange, stopAsked);
  if (const auto* fault = std::get_if<FileFault>(&started)) {
    if (stopAsked()) return 0;
    warn(fault->reason);
    return 1;
  }
  const auto watch = std::get<std::unique_ptr<RequestsWatch>>(std::move(started));
  stopOnSignal(&watch->folderWatch());
#if defined(SKIFFWISE_BUS_NAME)
  std::unique_ptr<OwnedBusName> busName;
  if (options.busName) {
    auto owned = ownBusName(*options.busName);
    if (const auto* reason = std::get_if<std::string>(&owned)) {
      warn(*reason);
      // The watch is destroyed on return, so the signal side has to let go of its pointer first,
      // here as after serve.
      stopOnSignal(nullptr);
      return 1;
    }
    busName = std::get<std::unique_ptr<OwnedBusName>>(std::move(owned));
  }
#endif
  const Served served = watch->serve([&] { return takeAll(taker); }, false);
  stopOnSignal(nullptr);
  if (served.kind == Served::Kind::watchEnded) warn(served.failure.reason);
  return served.kind == Served::Kind::stopped ? 0 : 1;
}

}  // namespace skiffwise::host
