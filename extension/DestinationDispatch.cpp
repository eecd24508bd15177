#include <string>

#include "exchange/ExchangeDirectory.h"
#include "exchange/MoveRequest.h"
#include "exchange/RequestFile.h"
#include "extension/FinderSyncExtension.h"

namespace skiffwise {

void SkiffwiseSyncExtension::destinationChosen(const MenuItem& sender) {
  const std::int64_t tag = sender.tag();
  if (tag < 0 || static_cast<std::uint64_t>(tag) >= destinations.size()) {
    platform_.log("SkiffwiseSync: no destination for tag " + std::to_string(tag));
    return;
  }

  MoveRequest request{"ask", destinations[static_cast<std::size_t>(tag)], {}};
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
  const auto bytes = encodeMoveRequest(request);
  if (!bytes) return;

  const std::string requestsFolder = supportDir() + std::string(kRequestsFolderName);
  createFolderWithParents(requestsFolder);
  const auto name = newRequestFileName();
  const auto failure = name ? writeNewFileAtomically(requestsFolder, *name, *bytes)
                            : std::optional<std::string>("no request file name: the random source failed");
  if (failure) platform_.log("SkiffwiseSync: couldn't write request: " + *failure);
  launchHostIfNeeded();
}

}  // namespace skiffwise
