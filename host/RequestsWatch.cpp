/*
 * Sets up a watch on the Requests folder and waits on it for changes, making the folder again when
 * it was removed while the exchange directory still stands.
 */
#include "host/RequestsWatch.h"

#include <cerrno>

#include "exchange/ExchangeDirectory.h"

namespace skiffwise::host {

namespace {

RequestsWait failed(std::string what, const FileFault& fault) {
  return {RequestsWait::Kind::failed, described(std::move(what), fault)};
}

}  // namespace

std::variant<std::unique_ptr<FolderWatch>, FileFault> watchRequests(HostFileSystem& files,
                                                                    const std::string& requests) {
  // Made first, so that there is a folder to watch.
  if (auto fault = files.createFolderWithParents(requests)) return std::move(*fault);
  return files.watchFolder(requests);
}

RequestsWait awaitRequests(HostFileSystem& files, FolderWatch& watch, const std::string& exchange,
                           const std::string& requests) {
  const auto waited = watch.waitForChange();
  if (const auto* fault = std::get_if<FileFault>(&waited)) return failed("cannot watch " + requests, *fault);
  switch (std::get<WatchEvent>(waited)) {
    case WatchEvent::changed:
      return {};
    case WatchEvent::stopped:
      return {RequestsWait::Kind::stopped, {}};
    case WatchEvent::folderGone:
      break;
  }
  // The exchange directory itself is not made again: when it cannot be opened, the watch ends with
  // a fault.
  auto exchangeFolder = files.openFolder(exchange);
  if (const auto* fault = std::get_if<FileFault>(&exchangeFolder))
    return failed("stopped watching: the exchange directory " + exchange + " is gone", *fault);
  const auto made =
      std::get<std::unique_ptr<Folder>>(exchangeFolder)->createFolder(std::string(kRequestsFolderName));
  // EEXIST means that someone else made the folder again first, which serves as well.
  if (made && made->error != EEXIST) return failed("stopped watching: cannot create " + requests, *made);
  // Needs the new folder in place. Success then returns the same result as a change, because
  // requests may have arrived before the watch was back.
  if (const auto fault = watch.watchAgain()) return failed("cannot watch " + requests, *fault);
  return {};
}

}  // namespace skiffwise::host
