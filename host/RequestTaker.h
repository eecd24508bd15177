#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "exchange/FileSystem.h"
#include "exchange/MoveRequest.h"
#include "host/RequestsScan.h"

namespace skiffwise {

// A request claimed by this taker: no other taker can get it, and it stays
// claimed until done() is called for it. Should the taker die first, the
// next taker to start delivers it again.
struct TakenRequest {
  std::string name;
  MoveRequest request;
};

// A request file that could not be read, moved to "Rejected" beside
// "Requests" (or, when that failed, left claimed, and the reason says so).
struct RejectedRequest {
  std::string name;
  std::string reason;
};

struct NoRequest {};

using NextRequest = std::variant<TakenRequest, RejectedRequest, NoRequest, FileFault>;

// Takes request files out of the exchange directory's Requests folder one at
// a time, oldest first, by renaming each into a folder of its own in Taken.
// It holds an exclusive lock on that folder while it lives; on its first
// call it takes over the requests of every folder there whose lock it can
// get, since their taker died. Nothing is created before the first request
// is claimed.
class RequestTaker {
 public:
  RequestTaker(FileSystem& files, const std::string& exchangeDirectory);
  RequestTaker(const RequestTaker&) = delete;
  RequestTaker& operator=(const RequestTaker&) = delete;
  // Removes its folder in Taken if nothing is left in it.
  ~RequestTaker();

  // The next request, claimed and read strictly; the reason of a rejected
  // one; none when Requests holds no more; or why the exchange directory
  // cannot be read. The extension's temporary files older than ten minutes
  // at now are removed on the way.
  [[nodiscard]] NextRequest next(FileTime now);

  // Removes a delivered request for good.
  [[nodiscard]] std::optional<FileFault> done(const TakenRequest& taken);

 private:
  struct OwnFolder {
    std::string path;
    std::unique_ptr<FileLock> lock;
  };

  std::optional<FileFault> takeOverAbandonedClaims();
  std::optional<FileFault> takeOver(const AbandonedClaim& claim);
  // The claim folder, made and locked on first use.
  std::variant<const OwnFolder*, FileFault> ownFolder();
  // Claims the next waiting request: its name, none when nothing waits.
  std::variant<std::optional<std::string>, FileFault> claimNext(FileTime now);
  NextRequest read(const std::string& name);
  RejectedRequest reject(const std::string& name, std::string reason);

  FileSystem& files_;
  const std::string requests_;
  const std::string taken_;
  const std::string rejected_;
  std::optional<OwnFolder> own_;
  bool tookOver_ = false;
  // Claimed and not yet read, in taking order.
  std::deque<std::string> claimed_;
  // Waiting in Requests at the last look, in taking order.
  std::deque<WaitingRequest> waiting_;
};

}  // namespace skiffwise
