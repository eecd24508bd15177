#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>

#include "exchange/HostFileSystem.h"

namespace skiffwise::host {

// How a drain of Requests ended: nothing more waits, a stop was asked, or a
// failure, which the drain has said.
enum class Drained { empty, stopped, failed };

// How serving requests ended: stopped, a drain failed, or the watch ended,
// failure saying why.
struct Served {
  enum class Kind { stopped, drainFailed, watchEnded };
  Kind kind = Kind::stopped;
  FileFault failure;
};

// The Requests folder of an exchange directory, watched by its path rather
// than as the folder first found there: a Requests or an exchange directory
// removed, moved or made anew is made again and watched again before the
// next look, as often as it goes. Nothing is made through a link: each
// level is opened as a folder of the user's before the next is made in it.
class RequestsWatch {
 public:
  // Watched before the first look, so that no request slips in between;
  // made if needed, with its parents. stopped, when given, is asked before
  // each try: once it says true, the watch ends as stopped (and a start
  // fails with ECANCELED).
  [[nodiscard]] static std::variant<std::unique_ptr<RequestsWatch>, FileFault> start(
      HostFileSystem& files, const std::string& exchangeDirectory, std::function<bool()> stopped = {});

  [[nodiscard]] const std::string& requestsPath() const { return requests_; }
  // The watch itself, whose stop() a signal handler may call.
  [[nodiscard]] FolderWatch& folderWatch() { return *watch_; }

  // Drains, then waits for a change and drains again, until a drain stops
  // or fails, the watch is stopped, or the exchange directory can no longer
  // be made (failure: "stopped watching: <why>") or used (a folder that is
  // a link, not a folder or another user's, said as a take says it). With drainOnStop,
  // what came in as a stop ended the wait is drained too.
  [[nodiscard]] Served serve(const std::function<Drained()>& drain, bool drainOnStop);

 private:
  RequestsWatch(HostFileSystem& files, const std::string& exchangeDirectory, std::function<bool()> stopped);

  // Makes the folders and watches Requests again: false when a stop came
  // first.
  [[nodiscard]] std::variant<bool, FileFault> establish();

  HostFileSystem& files_;
  const std::string exchange_;
  const std::string requests_;
  const std::function<bool()> stopped_;
  std::unique_ptr<FolderWatch> watch_;
};

}  // namespace skiffwise::host
