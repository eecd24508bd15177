/*
 * Turns a click on a destination into a request file for the host. The item's tag selects the path
 * that menu building stored in the table, the selected items become the sources, and the encoded
 * request goes into the requests folder under a new name.
 */
#include <string>

#include "exchange/ExchangeDirectory.h"
#include "exchange/MoveRequest.h"
#include "exchange/RequestFileName.h"
#include "extension/FinderSyncExtension.h"

namespace skiffwise {

void SkiffwiseSyncExtension::destinationChosen(const MenuItem& sender) {
  const std::int64_t tag = sender.tag();
  if (tag < 0 || static_cast<std::uint64_t>(tag) >= destinations.size()) {
    platform_.log("SkiffwiseSync: no destination for tag " + std::to_string(tag));
    return;
  }

  // The path is copied, since at() returns a view into text that the next menu rewrites.
  MoveRequest request{"ask", std::string(destinations.at(static_cast<std::size_t>(tag))), {}};
  const auto selection = platform_.selectedItemURLs();
  if (!selection || selection->empty()) {
    platform_.log("SkiffwiseSync: no selected items");
    return;
  }
  // A URL whose path is not UTF-8 has no text to encode.
  for (const FileURL& url : *selection) {
    auto path = url.path();
    if (!path) return;
    request.sources.push_back(std::move(*path));
  }
  const auto bytes = writeMoveRequest(request);
  if (!bytes) return;

  const std::string requestsFolder = supportDir() + std::string(kRequestsFolderName);
  files_.createFolderWithParents(requestsFolder);
  if (const auto name = newRequestFileName(random_)) {
    if (const auto fault = files_.writeNewFileAtomically(requestsFolder, *name, *bytes)) {
      platform_.log("SkiffwiseSync: couldn't write request: " + fault->reason);
    }
  } else {
    platform_.log("SkiffwiseSync: couldn't write request: no request file name: the random source failed");
  }
  // Also reached when the request couldn't be named or written; only the earlier returns skip it.
  launchHostIfNeeded();
}

}  // namespace skiffwise
