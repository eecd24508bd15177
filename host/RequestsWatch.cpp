/*
 * Keeps a watch on the Requests path and alternates between waiting on it and calling the caller's
 * drain. start hands out an object only after establish has succeeded, so watch_ is set whenever
 * serve or folderWatch uses it. When the folder goes, serve calls establish again, which repeats
 * its steps from the top until one pass gets through all of them, a stop is asked or a lasting
 * fault turns up.
 */
#include "host/RequestsWatch.h"

#include <cerrno>
#include <utility>

#include "exchange/ExchangeDirectory.h"
#include "host/HostPaths.h"
#include "host/RequestsScan.h"

namespace skiffwise::host {

RequestsWatch::RequestsWatch(HostFileSystem& files, const std::string& exchangeDirectory,
                             std::function<bool()> stopped)
    : files_(files),
      exchange_(exchangeDirectory),
      requests_(pathIn(exchangeDirectory, kRequestsFolderName)),
      stopped_(std::move(stopped)) {}

std::variant<std::unique_ptr<RequestsWatch>, FileFault> RequestsWatch::start(
    HostFileSystem& files, const std::string& exchangeDirectory, std::function<bool()> stopped) {
  // The constructor is private, which rules out std::make_unique here.
  std::unique_ptr<RequestsWatch> watch(new RequestsWatch(files, exchangeDirectory, std::move(stopped)));
  auto established = watch->establish();
  if (auto* fault = std::get_if<FileFault>(&established)) return std::move(*fault);
  // Nothing is watched yet in this case, so the object must not be handed out.
  if (!std::get<bool>(established)) return FileFault{ECANCELED, "stopped before it watched"};
  return watch;
}

std::variant<bool, FileFault> RequestsWatch::establish() {
  while (!stopped_ || !stopped_()) {
    if (auto fault = files_.createFolderWithParents(exchange_)) return std::move(*fault);
    auto exchange = openFolderIfPresent(files_, exchange_);
    if (auto* fault = std::get_if<FileFault>(&exchange)) return std::move(*fault);
    auto& folder = std::get<std::unique_ptr<Folder>>(exchange);
    if (!folder) continue;
    // EEXIST is the usual case of a folder already there; whether it is one that can be used is
    // for the open below to say. ENOENT means the exchange directory went after it was opened, so
    // the next pass makes it again.
    if (auto made = folder->createFolder(std::string(kRequestsFolderName)); made && made->error != EEXIST) {
      if (made->error == ENOENT) continue;
      return described("cannot create " + requests_, *made);
    }
    // In the takers' words: a link or another user's folder there ends the
    // watch as it stops a take.
    auto requests = openFolderIfPresent(*folder, exchange_, kRequestsFolderName);
    if (auto* fault = std::get_if<FileFault>(&requests)) return std::move(*fault);
    if (!std::get<std::unique_ptr<Folder>>(requests)) continue;
    // Not kept open: a removal is told only once nothing holds the folder.
    requests = std::unique_ptr<Folder>();
    folder.reset();
    std::optional<FileFault> fault;
    // The existing watch object is renewed, not replaced, so a reference got from folderWatch()
    // stays valid for as long as this object lives.
    if (watch_) {
      fault = watch_->watchAgain();
    } else {
      auto watched = files_.watchFolder(requests_);
      if (auto* failed = std::get_if<FileFault>(&watched)) {
        fault = std::move(*failed);
      } else {
        watch_ = std::get<std::unique_ptr<FolderWatch>>(std::move(watched));
      }
    }
    if (!fault) return true;
    // Gone again, or swapped since it was looked at: the next look says.
    if (fault->error != ENOENT && fault->error != ENOTDIR)
      return described("cannot watch " + requests_, *fault);
  }
  return false;
}

// Since the watch is in place before each drain, a request arriving after the drain's last look
// still ends the wait that follows.
Served RequestsWatch::serve(const std::function<Drained()>& drain, bool drainOnStop) {
  while (true) {
    switch (drain()) {
      case Drained::empty:
        // Leaves only the switch, and so goes on to the wait.
        break;
      case Drained::stopped:
        return {};
      case Drained::failed:
        return {Served::Kind::drainFailed, {}};
    }
    const auto waited = watch_->waitForChange();
    if (const auto* fault = std::get_if<FileFault>(&waited)) {
      return {Served::Kind::watchEnded, described("stopped watching: cannot watch " + requests_, *fault)};
    }
    const WatchEvent event = std::get<WatchEvent>(waited);
    if (event == WatchEvent::folderGone) {
      auto established = establish();
      if (auto* fault = std::get_if<FileFault>(&established)) {
        // A folder refused for what it is, in the words of a take's look,
        // which may come upon it first.
        if (fault->found != FileFault::Found::nothing) return {Served::Kind::watchEnded, std::move(*fault)};
        return {Served::Kind::watchEnded, described("stopped watching", *fault)};
      }
      if (!std::get<bool>(established)) return {};
    }
    // After folderGone this goes round to drain as well: requests may have come into the new
    // folder before it was watched.
    if (event != WatchEvent::stopped) continue;
    // One last drain, not a loop. Only a failure changes the outcome; empty and stopped both end
    // as stopped.
    if (drainOnStop && drain() == Drained::failed) return {Served::Kind::drainFailed, {}};
    return {};
  }
}

}  // namespace skiffwise::host
