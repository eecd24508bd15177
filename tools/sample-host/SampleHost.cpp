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
  const std::string requests = pathIn(setup.exchangeDirectory, kRequestsFolderName);
  auto watched = host::watchRequests(files, requests);
  if (const auto* fault = std::get_if<FileFault>(&watched)) {
    log.write("cannot watch " + requests + ": " + fault->reason);
    return 1;
  }
  const auto watch = std::get<std::unique_ptr<FolderWatch>>(std::move(watched));
  if (setup.watching != nullptr) *setup.watching = watch.get();
  bool taking = true;
  {
    RequestTaker taker(files, random, setup.exchangeDirectory);
    IdleTimer idle(setup.idle, [&] { watch->stop(); });
    while ((taking = takeAll(taker, log))) {
      const auto waited = host::awaitRequests(files, *watch, setup.exchangeDirectory, requests);
      if (waited.kind == host::RequestsWait::Kind::failed) log.write(waited.failure.reason);
      if (waited.kind != host::RequestsWait::Kind::look) {
        // What came in as the wait ended.
        taking = waited.kind == host::RequestsWait::Kind::stopped && takeAll(taker, log);
        break;
      }
      idle.restart();
    }
  }
  if (setup.watching != nullptr) *setup.watching = nullptr;
  if (taking) log.write("quitting");
  return taking ? 0 : 1;
}

}  // namespace skiffwise
