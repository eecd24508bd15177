#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "exchange/HostFileSystem.h"
#include "exchange/MoveRequest.h"
#include "exchange/RandomSource.h"
#include "host/RequestsScan.h"

namespace skiffwise {

// A request claimed by this taker: no other taker can get it, and it stays
// claimed until done() is called for it. Should the taker die first, the
// next taker to look for abandoned claims delivers it again.
struct TakenRequest {
  std::string name;
  MoveRequest request;
};

// A request file that could not be read, or an entry under a request name
// that is no regular file, moved to "Rejected" beside "Requests" (or, when
// that failed, left claimed, and the reason says so).
struct RejectedRequest {
  std::string name;
  std::string reason;
};

// An entry in Taken named like a claim that is none, passed over untouched;
// its reason names it. Each is told once.
struct StrayClaim {
  std::string reason;
};

struct NoRequest {};

using NextRequest = std::variant<TakenRequest, RejectedRequest, StrayClaim, NoRequest, FileFault>;

// Takes request files out of the exchange directory's Requests folder one at
// a time, oldest first, by renaming each into a folder of its own in Taken,
// made again should it be removed. It holds an exclusive lock on that folder
// while it lives; on its first call, and whenever Requests is found empty
// after that, it takes over the requests of every folder there whose lock it
// can get, since their taker died. Nothing is
// created before the first request is claimed. It works only in folders of
// the user's own that are no symbolic links, through handles, so that
// nothing outside the exchange directory is ever read, moved or removed.
class RequestTaker {
 public:
  // stopped, when given, is asked at every turn of every retry: once it
  // says true, next() claims nothing more.
  RequestTaker(HostFileSystem& files, RandomSource& random, const std::string& exchangeDirectory,
               std::function<bool()> stopped = {});
  RequestTaker(const RequestTaker&) = delete;
  RequestTaker& operator=(const RequestTaker&) = delete;
  // Removes its folder in Taken if nothing is left in it.
  ~RequestTaker();

  // The next request, claimed and read strictly; the reason of a rejected
  // one; a stray claim; none when Requests holds no more or a stop was
  // asked; or why the exchange directory cannot be worked in. The extension's temporary files
  // older than kAbandonedAfter at now are removed on the way.
  [[nodiscard]] NextRequest next(FileTime now);

  // Removes a delivered request for good.
  [[nodiscard]] std::optional<FileFault> done(const TakenRequest& taken);

 private:
  struct OwnFolder {
    // Taken, which holds it.
    std::unique_ptr<Folder> taken;
    std::string name;
    std::string path;
    std::unique_ptr<Folder> folder;
    std::unique_ptr<FileLock> lock;
  };

  [[nodiscard]] bool stopAsked() const { return stopped_ && stopped_(); }
  // The exchange directory as it is now; none when it is missing.
  std::variant<std::unique_ptr<Folder>, FileFault> exchange();
  // Its folder named name as it is now; none when either is missing.
  std::variant<std::unique_ptr<Folder>, FileFault> exchangeFolder(std::string_view name);
  std::optional<FileFault> takeOverAbandonedClaims();
  std::optional<FileFault> takeOver(Folder& taken, const AbandonedClaim& abandoned);
  // The claim folder, made and locked on first use and again when it was
  // removed; none when a stop was asked before one was had.
  std::variant<OwnFolder*, FileFault> ownFolder();
  // Moves name from the folder at fromPath into the claim folder: false
  // when another taker got it first, or a stop was asked.
  std::variant<bool, FileFault> claim(Folder& from, const std::string& fromPath, const std::string& name);
  // Claims the next waiting request, none when nothing waits.
  std::variant<std::optional<WaitingRequest>, FileFault> claimNext(FileTime now);
  NextRequest read(const WaitingRequest& claimed);
  NextRequest reject(const std::string& name, std::string reason);
  // Moves the claimed name into rejected under the first of its names there
  // that is free: that name, or a fault.
  std::variant<std::string, FileFault> keepAside(const std::string& name, Folder& rejected);

  HostFileSystem& files_;
  RandomSource& random_;
  const std::string exchange_;
  const std::string requests_;
  const std::string taken_;
  const std::string rejected_;
  const std::function<bool()> stopped_;
  std::optional<OwnFolder> own_;
  bool tookOver_ = false;
  // Claimed and not yet read, in taking order.
  std::deque<WaitingRequest> claimed_;
  // Found and not yet told, and every one told, so that none is told twice.
  std::deque<StrayClaim> strays_;
  std::set<std::string> told_;
  // Waiting in Requests at the last look, in taking order, and the folder
  // that look was taken in.
  std::deque<WaitingRequest> waiting_;
  std::unique_ptr<Folder> requestsFolder_;
};

}  // namespace skiffwise
