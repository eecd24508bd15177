/*
 * Publishes one snapshot and then, only if that worked, takes requests until the watch ends,
 * writing the outcomes to the log. The document comes from a file or from a folder walk; after
 * publishing, runSampleHost lets the watch call takeAll, which logs and removes what waits. The
 * idle timer and a signal both end the wait by stopping the folder watch, so that watch must
 * outlive the timer and the pointer given out in setup.watching.
 */
#include "tools/sample-host/SampleHost.h"

#include <memory>
#include <variant>

#include "exchange/ExchangeDirectory.h"
#include "exchange/FileSizeBounds.h"
#include "exchange/Snapshot.h"
#include "host/FolderTree.h"
#include "host/HostPaths.h"
#include "host/RequestTaker.h"
#include "host/RequestsWatch.h"
#include "host/SnapshotPublisher.h"
#include "tools/sample-host/IdleTimer.h"

namespace skiffwise {

namespace {

// Deep enough to try the menu's submenus, shallow enough for a home folder.
constexpr std::size_t kTreeDepth = 3;

// The document to publish, or why there is none.
std::variant<WholeFile, std::string> snapshotDocument(const SampleHostSetup& setup, HostFileSystem& files) {
  if (!setup.tree) {
    auto read = files.readWholeFile(setup.snapshotFile, kMaxSnapshotFileSize);
    if (auto* fault = std::get_if<FileFault>(&read))
      return "cannot read " + setup.snapshotFile + ": " + fault->reason;
    return std::get<WholeFile>(std::move(read));
  }
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  auto walked = snapshotOfFolderTree(files, *setup.tree, kTreeDepth, now);
  if (auto* fault = std::get_if<FileFault>(&walked)) return fault->reason;
  const auto bytes = writeSnapshot(std::get<FolderTree>(walked).snapshot);
  if (!bytes) return "the snapshot of " + *setup.tree + " cannot be written";
  return wholeFileOf(*bytes);
}

bool publish(const SampleHostSetup& setup, HostFileSystem& files, RandomSource& random, SampleHostLog& log) {
  auto document = snapshotDocument(setup, files);
  if (const auto* failure = std::get_if<std::string>(&document)) {
    log.write("not published: " + *failure);
    return false;
  }
  const auto& source = setup.tree ? *setup.tree : setup.snapshotFile;
  const auto outcome = publishSnapshot(files, random, setup.exchangeDirectory,
                                       std::get<WholeFile>(std::move(document)), source, fileTimeNow());
  // Only the kind of outcome decides: a snapshot that is published but gives no menu still returns
  // true, and the verdict's line in the log tells which it was.
  switch (outcome.kind) {
    case PublishOutcome::Kind::refused:
      log.write("not published: " + outcome.verdict.line);
      return false;
    case PublishOutcome::Kind::failed:
      log.write("not published: " + outcome.failure.reason);
      return false;
    case PublishOutcome::Kind::published:
      break;
  }
  log.write("published " + source + ": " + outcome.verdict.line);
  return true;
}

// The request as the extension wrote it; the strict reader took only UTF-8.
std::string requestLine(const TakenRequest& taken) {
  const auto request = writeMoveRequest(taken.request);
  // A request that cannot be written back as text is logged as "?" and is removed all the same.
  return "request " + taken.name + ": " + request.value_or("?");
}

// Every request waiting now: false when the exchange directory cannot be
// read or a request not removed.
bool takeAll(RequestTaker& taker, SampleHostLog& log) {
  while (true) {
    auto next = taker.next(fileTimeNow());
    if (std::holds_alternative<NoRequest>(next)) return true;
    if (const auto* fault = std::get_if<FileFault>(&next)) {
      log.write("cannot take requests: " + fault->reason);
      return false;
    }
    if (const auto* rejected = std::get_if<RejectedRequest>(&next)) {
      log.write("rejected " + rejected->name + ": " + rejected->reason);
      continue;
    }
    if (const auto* stray = std::get_if<StrayClaim>(&next)) {
      log.write("warning: skipped " + stray->reason);
      continue;
    }
    const auto& taken = std::get<TakenRequest>(next);
    // Logged before done() removes it: should the removal fail, the log still names the request,
    // and the loop ends instead of going on to another.
    log.write(requestLine(taken));
    if (const auto fault = taker.done(taken)) {
      log.write("cannot remove " + taken.name + ": " + fault->reason);
      return false;
    }
  }
}

}  // namespace

int runSampleHost(const SampleHostSetup& setup, HostFileSystem& files, RandomSource& random,
                  SampleHostLog& log) {
  if (!publish(setup, files, random, log)) return 1;
  auto started = host::RequestsWatch::start(files, setup.exchangeDirectory);
  if (const auto* fault = std::get_if<FileFault>(&started)) {
    log.write(fault->reason);
    return 1;
  }
  const auto watch = std::get<std::unique_ptr<host::RequestsWatch>>(std::move(started));
  if (setup.watching != nullptr) *setup.watching = &watch->folderWatch();
  // Declared outside the block because it is read after the timer and the taker are gone.
  host::Served served;
  {
    RequestTaker taker(files, random, setup.exchangeDirectory);
    // Being local to the block, the timer is destroyed before setup.watching is cleared and before
    // the watch that its callback stops goes away.
    IdleTimer idle(setup.idle, [&] { watch->folderWatch().stop(); });
    bool first = true;
    // A stop, the idle timer's or a signal's, ends it as when idle, once
    // what came in meanwhile is taken.
    served = watch->serve(
        [&] {
          // The first call leaves the timer as it was constructed. Later calls move the deadline:
          // with idle at five minutes, a call at minute three puts the quit off to minute eight.
          if (!first) idle.restart();
          first = false;
          return takeAll(taker, log) ? host::Drained::empty : host::Drained::failed;
        },
        true);
  }
  if (setup.watching != nullptr) *setup.watching = nullptr;
  // A failed takeAll has already logged its reason, so only the watch's own end is logged here.
  if (served.kind == host::Served::Kind::watchEnded) log.write(served.failure.reason);
  if (served.kind != host::Served::Kind::stopped) return 1;
  log.write("quitting");
  return 0;
}

}  // namespace skiffwise
