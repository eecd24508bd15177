#pragma once

#include <memory>
#include <string>
#include <variant>

#include "exchange/HostFileSystem.h"

namespace skiffwise::host {

// The Requests folder watched before the first look, so that no request
// slips in between; made if needed, with its parents.
[[nodiscard]] std::variant<std::unique_ptr<FolderWatch>, FileFault> watchRequests(
    HostFileSystem& files, const std::string& requests);

// What waiting for requests came to: look again, stop, or why the watch
// ended.
struct RequestsWait {
  enum class Kind { look, stopped, failed };
  Kind kind = Kind::look;
  FileFault failure;
};

// Waits for a change in Requests, following the folder when it goes: a
// Requests that goes is made again and watched again before the next look;
// an exchange directory that goes ends the watch.
[[nodiscard]] RequestsWait awaitRequests(HostFileSystem& files, FolderWatch& watch,
                                         const std::string& exchange, const std::string& requests);

}  // namespace skiffwise::host
