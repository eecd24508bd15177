#include <atomic>
#include <csignal>
#include <memory>
#include <variant>

#include "exchange/ExchangeDirectory.h"
#include "exchange/JsonWriter.h"
#include "host/HostPaths.h"
#include "host/RequestTaker.h"
#include "host/RequestsWatch.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tools/host/BusName.h"
#include "tools/host/Commands.h"
#include "tools/host/ExchangeDirectoryOption.h"
#include "tools/host/StandardOutput.h"
#include "tools/support/StopSignals.h"

namespace skiffwise::host {

namespace {

volatile std::sig_atomic_t stopAsked = 0;
std::atomic<FolderWatch*> watchToStop{nullptr};
static_assert(std::atomic<FolderWatch*>::is_always_lock_free);

extern "C" void askToStop(int) {
  stopAsked = 1;
  if (FolderWatch* watch = watchToStop.load()) watch->stop();
}

// {"file":"<name>","op":...,"dest":...,"sources":[...]}, or none when a text
// is not UTF-8, which the strict reader lets through none of.
std::optional<std::string> deliveryLine(const TakenRequest& taken) {
  const auto request = writeMoveRequest(taken.request);
  std::string line = "{\"file\":";
  if (!request || !appendJsonString(line, taken.name)) return std::nullopt;
  line += ',';
  line.append(*request, 1);
  return line;
}

Drained takeAll(RequestTaker& taker) {
  while (stopAsked == 0) {
    auto next = taker.next(fileTimeNow());
    if (std::holds_alternative<NoRequest>(next)) return stopAsked != 0 ? Drained::stopped : Drained::empty;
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
    const auto line = deliveryLine(taken);
    // Undelivered, it stays claimed, and the next taker delivers it.
    if (!line) {
      warn("cannot print " + taken.name + ": a text of it is not UTF-8");
      return Drained::failed;
    }
    if (!printLine(*line)) return Drained::failed;
    if (const auto fault = taker.done(taken)) {
      warn(fault->reason);
      return Drained::failed;
    }
  }
  return Drained::stopped;
}

}  // namespace

int runTake(const TakeOptions& options) {
  // The request in hand is finished first.
  onStopSignals(askToStop);
  const std::string exchange = exchangeDirectoryFor(options.home);
  PosixHostFileSystem files;
  RequestTaker taker(files, files, exchange, [] { return stopAsked != 0; });
  if (!options.watch) return takeAll(taker) == Drained::failed ? 1 : 0;
  auto started = RequestsWatch::start(files, exchange, [] { return stopAsked != 0; });
  if (const auto* fault = std::get_if<FileFault>(&started)) {
    if (stopAsked != 0) return 0;
    warn(fault->reason);
    return 1;
  }
  const auto watch = std::get<std::unique_ptr<RequestsWatch>>(std::move(started));
  watchToStop = &watch->folderWatch();
#if defined(SKIFFWISE_BUS_NAME)
  std::unique_ptr<OwnedBusName> busName;
  if (options.busName) {
    auto owned = ownBusName(*options.busName);
    if (const auto* reason = std::get_if<std::string>(&owned)) {
      warn(*reason);
      watchToStop = nullptr;
      return 1;
    }
    busName = std::get<std::unique_ptr<OwnedBusName>>(std::move(owned));
  }
#endif
  const Served served = watch->serve([&] { return takeAll(taker); }, false);
  watchToStop = nullptr;
  if (served.kind == Served::Kind::watchEnded) warn(served.failure.reason);
  return served.kind == Served::Kind::stopped ? 0 : 1;
}

}  // namespace skiffwise::host
