#include "host/RequestTaker.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "exchange/FileSizeBounds.h"
#include "exchange/RequestFileName.h"
#include "host/HostPaths.h"
#include "host/RandomName.h"

namespace skiffwise {

namespace {

// Another taker may take over an empty folder between its making and its
// locking, and a user may remove it; a few fresh names get past that.
constexpr int kAttemptsAtOwnFolder = 8;

// A request kept aside never replaces one there: the second of a name goes
// in as <UUID>.2.json, and so on.
constexpr int kNamesInRejected = 1000;

std::string rejectedName(const std::string& name, int n) {
  constexpr std::string_view kExtension = ".json";
  return name.substr(0, name.size() - kExtension.size()) + "." + std::to_string(n) + std::string(kExtension);
}

std::string whatItIs(const WaitingRequest& entry) {
  switch (entry.kind) {
    case FileKind::regular:
      break;
    case FileKind::folder:
      return "it is a folder";
    case FileKind::symbolicLink:
      return "it is a symbolic link";
    case FileKind::other:
      switch (entry.special) {
        case SpecialFile::fifo:
          return "it is a FIFO";
        case SpecialFile::socket:
          return "it is a socket";
        case SpecialFile::device:
          return "it is a device";
        case SpecialFile::unknown:
          break;
      }
      break;
  }
  return "it is not a regular file";
}

}  // namespace

// Only builds the paths; the exchange directory is first opened when next() is called.
RequestTaker::RequestTaker(HostFileSystem& files, RandomSource& random, const std::string& exchangeDirectory,
                           std::function<bool()> stopped)
    : files_(files),
      random_(random),
      exchange_(exchangeDirectory),
      requests_(pathIn(exchangeDirectory, kRequestsFolderName)),
      taken_(pathIn(exchangeDirectory, kTakenFolderName)),
      rejected_(pathIn(exchangeDirectory, kRejectedFolderName)),
      stopped_(std::move(stopped)) {}

// The result of the removal is dropped: a folder that still holds requests stays, and a later
// taker finds it unlocked and takes it over.
RequestTaker::~RequestTaker() {
  // Before the lock goes, so that no one takes over a folder being removed.
  if (own_) static_cast<void>(own_->taken->removeFolder(own_->name));
}

NextRequest RequestTaker::next(FileTime now) {
  bool lookedAtTaken = false;
  if (!tookOver_) {
    if (auto fault = takeOverAbandonedClaims()) return std::move(*fault);
    tookOver_ = lookedAtTaken = true;
  }
  while (true) {
    if (!strays_.empty()) {
      StrayClaim stray = std::move(strays_.front());
      strays_.pop_front();
      return stray;
    }
    if (!claimed_.empty()) {
      const WaitingRequest claimed = std::move(claimed_.front());
      claimed_.pop_front();
      return read(claimed);
    }
    auto claimed = claimNext(now);
    if (auto* fault = std::get_if<FileFault>(&claimed)) return std::move(*fault);
    if (const auto& request = std::get<std::optional<WaitingRequest>>(claimed)) return read(*request);
    // Nothing waits in Requests: a taker that died since the last look at
    // Taken has left its claims to this one.
    if (lookedAtTaken || stopAsked()) return NoRequest{};
    if (auto fault = takeOverAbandonedClaims()) return std::move(*fault);
    lookedAtTaken = true;
  }
}

// Finds the file by name in the claim folder held now, so it must be called on the taker that
// delivered the request.
std::optional<FileFault> RequestTaker::done(const TakenRequest& taken) {
  if (!own_) return FileFault{0, "no request of " + taken.name + " was taken here"};
  if (auto fault = own_->folder->removeFile(taken.name)) {
    return described("cannot remove " + pathIn(own_->path, taken.name), *fault);
  }
  return std::nullopt;
}

std::variant<std::unique_ptr<Folder>, FileFault> RequestTaker::exchange() {
  return openFolderIfPresent(files_, exchange_);
}

std::variant<std::unique_ptr<Folder>, FileFault> RequestTaker::exchangeFolder(std::string_view name) {
  auto opened = exchange();
  if (auto* fault = std::get_if<FileFault>(&opened)) return std::move(*fault);
  const auto& exchange = std::get<std::unique_ptr<Folder>>(opened);
  if (!exchange) return std::unique_ptr<Folder>();
  return openFolderIfPresent(*exchange, exchange_, name);
}

std::optional<FileFault> RequestTaker::takeOverAbandonedClaims() {
  auto found = exchangeFolder(kTakenFolderName);
  if (auto* fault = std::get_if<FileFault>(&found)) return std::move(*fault);
  const auto& taken = std::get<std::unique_ptr<Folder>>(found);
  if (!taken) return std::nullopt;
  auto locked = lockAbandonedClaims(*taken, taken_, own_ ? std::string_view(own_->name) : std::string_view());
  if (auto* fault = std::get_if<FileFault>(&locked)) return std::move(*fault);
  auto& abandoned = std::get<AbandonedClaims>(locked);
  for (auto& stray : abandoned.strays) {
    if (told_.insert(stray.reason).second) strays_.push_back({std::move(stray.reason)});
  }
  for (const auto& claim : abandoned.claims) {
    if (stopAsked()) break;
    if (auto fault = takeOver(*taken, claim)) return fault;
  }
  return std::nullopt;
}

// The claim's requests become this taker's, delivered before any other, in
// taking order; the folder goes while its lock is still held.
std::optional<FileFault> RequestTaker::takeOver(Folder& taken, const AbandonedClaim& abandoned) {
  const std::string folder = pathIn(taken_, abandoned.name);
  const auto listed = abandoned.folder->list();
  if (const auto* fault = std::get_if<FileFault>(&listed)) {
    if (fault->error == ENOENT) return std::nullopt;
    return described("cannot read " + folder, *fault);
  }
  std::vector<WaitingRequest> found;
  for (const auto& entry : std::get<std::vector<FolderEntry>>(listed)) {
    if (!isRequestFileName(entry.name)) continue;
    auto claimed = claim(*abandoned.folder, folder, entry.name);
    if (auto* fault = std::get_if<FileFault>(&claimed)) return std::move(*fault);
    if (!std::get<bool>(claimed)) continue;
    const auto status = own_->folder->status(entry.name);
    const auto* moved = std::get_if<FileStatus>(&status);
    found.push_back({moved ? moved->modified : FileTime{}, entry.name, entry.kind, entry.special});
  }
  static_cast<void>(taken.removeFolder(abandoned.name));
  std::sort(found.begin(), found.end());
  for (auto& request : found) claimed_.push_back(std::move(request));
  return std::nullopt;
}

// The steps depend on their order: make the folder, open it, lock it, and only then ask whether it
// is still there. own_ is set after the last of them, so a folder that failed on the way is never
// used for a claim.
std::variant<RequestTaker::OwnFolder*, FileFault> RequestTaker::ownFolder() {
  // The pointer leads into own_ and is good only until own_ is reset.
  if (own_) return &*own_;
  auto opened = exchange();
  if (auto* fault = std::get_if<FileFault>(&opened)) return std::move(*fault);
  const auto& exchange = std::get<std::unique_ptr<Folder>>(opened);
  if (!exchange) return FileFault{ENOENT, "cannot create " + taken_ + ": " + exchange_ + " is gone"};
  // EEXIST is the usual case once a taker has run; whether what is there can be used is found out
  // by opening it.
  if (auto fault = exchange->createFolder(std::string(kTakenFolderName)); fault && fault->error != EEXIST) {
    return described("cannot create " + taken_, *fault);
  }
  auto takenOpened = exchange->openFolder(std::string(kTakenFolderName));
  if (auto* fault = std::get_if<FileFault>(&takenOpened)) return described("cannot read " + taken_, *fault);
  auto& taken = std::get<std::unique_ptr<Folder>>(takenOpened);
  for (int attempt = 0; attempt < kAttemptsAtOwnFolder && !stopAsked(); ++attempt) {
    const auto id = randomName(random_);
    if (!id) return FileFault{0, "cannot name a folder in " + taken_ + ": the random source failed"};
    const std::string path = pathIn(taken_, *id);
    if (auto fault = taken->createFolder(*id)) {
      // The name is in use, so the next turn draws another.
      if (fault->error == EEXIST) continue;
      return described("cannot create " + path, *fault);
    }
    auto made = taken->openFolder(*id);
    if (auto* fault = std::get_if<FileFault>(&made)) {
      // Taken over and removed already.
      if (fault->error == ENOENT) continue;
      return described("cannot read " + path, *fault);
    }
    auto& folder = std::get<std::unique_ptr<Folder>>(made);
    auto locked = folder->lockExclusively();
    if (auto* fault = std::get_if<FileFault>(&locked)) {
      // EWOULDBLOCK means that another taker saw the new folder unlocked and got the lock first.
      // The folder is left to it, and a fresh name is tried.
      if (fault->error != EWOULDBLOCK) return described("cannot lock " + path, *fault);
      continue;
    }
    // Locked, so no other taker can remove it any more; but one may have
    // done so just before.
    if (folder->removed()) continue;
    // The handle of Taken is kept too, because the destructor removes the folder by name through
    // it. Moving it out inside the loop does no harm, since the method returns right after.
    own_ = OwnFolder{std::move(taken), *id, path, std::move(folder),
                     std::get<std::unique_ptr<FileLock>>(std::move(locked))};
    return &*own_;
  }
  // The loop ends on a stop as well as after the last attempt. A null pointer tells the caller of
  // the stop, so that it is not reported as a fault.
  if (stopAsked()) return static_cast<OwnFolder*>(nullptr);
  return FileFault{0, "cannot make a folder of its own in " + taken_};
}

// The rename decides between takers: it succeeds for one of them, and the others find the name
// gone. More than one turn is needed only when the claim folder itself was removed.
std::variant<bool, FileFault> RequestTaker::claim(Folder& from, const std::string& fromPath,
                                                  const std::string& name) {
  for (int attempt = 0; attempt < kAttemptsAtOwnFolder; ++attempt) {
    auto own = ownFolder();
    if (auto* fault = std::get_if<FileFault>(&own)) return std::move(*fault);
    auto* mine = std::get<OwnFolder*>(own);
    if (mine == nullptr) return false;
    auto* folder = mine->folder.get();
    const auto fault = from.moveTo(name, *folder);
    if (!fault) return true;
    if (fault->error != ENOENT) return described("cannot claim " + pathIn(fromPath, name), *fault);
    // ENOENT says that the request is gone, claimed first by another taker,
    // or that the claim folder is, with Taken removed; only the claim
    // folder's own handle tells which.
    if (!folder->removed()) return false;
    // What the claim folder held went with it; a new one takes its place,
    // and the request is tried again.
    own_.reset();
    // These names stood for files in the removed folder; looked up in the new one, they would not
    // be found.
    claimed_.clear();
    if (stopAsked()) return false;
  }
  // Reached only when the claim folder was found removed at each of the eight attempts.
  return FileFault{ENOENT,
                   "cannot keep a folder of its own in " + taken_ + ": it is removed again and again"};
}

std::variant<std::optional<WaitingRequest>, FileFault> RequestTaker::claimNext(FileTime now) {
  while (!stopAsked()) {
    if (waiting_.empty()) {
      // Looked up again at every look, so that a Requests made again is the one taken from.
      auto found = exchangeFolder(kRequestsFolderName);
      if (auto* fault = std::get_if<FileFault>(&found)) return std::move(*fault);
      auto& requests = std::get<std::unique_ptr<Folder>>(found);
      if (!requests) return std::nullopt;
      auto scanned = scanRequestsFolder(*requests, requests_, now);
      if (auto* fault = std::get_if<FileFault>(&scanned)) return std::move(*fault);
      auto& scan = std::get<RequestsFolderScan>(scanned);
      for (const auto& stale : scan.staleTemporaries) static_cast<void>(requests->removeFile(stale));
      if (scan.waiting.empty()) return std::nullopt;
      requestsFolder_ = std::move(requests);
      waiting_.assign(std::make_move_iterator(scan.waiting.begin()),
                      std::make_move_iterator(scan.waiting.end()));
    }
    WaitingRequest request = std::move(waiting_.front());
    waiting_.pop_front();
    auto claimed = claim(*requestsFolder_, requests_, request.name);
    // Let go with the last of the look: a watch learns that a removed
    // folder is gone only once nothing holds it open.
    if (waiting_.empty()) requestsFolder_.reset();
    if (auto* fault = std::get_if<FileFault>(&claimed)) return std::move(*fault);
    if (std::get<bool>(claimed)) return request;
  }
  return std::nullopt;
}

NextRequest RequestTaker::read(const WaitingRequest& claimed) {
  const std::string& name = claimed.name;
  // The entry itself was claimed, and is kept aside unopened: a device or
  // a FIFO may act when opened, and a link leads out of the exchange.
  if (claimed.kind != FileKind::regular) return reject(name, whatItIs(claimed));
  const auto file = own_->folder->readFile(name, kMaxRequestFileSize);
  if (const auto* fault = std::get_if<FileFault>(&file)) {
    if (fault->found == FileFault::Found::tooLarge) return reject(name, fault->reason);
    return reject(name, "cannot read it: " + fault->reason);
  }
  try {
    auto request = readMoveRequest(std::get<ByteBuffer>(file).view());
    if (auto* unreadable = std::get_if<Unreadable>(&request))
      return reject(name, std::move(unreadable->description));
    return TakenRequest{name, std::get<MoveRequest>(std::move(request))};
  } catch (const std::bad_alloc&) {
    return reject(name, "not enough memory to read it");
  }
}

NextRequest RequestTaker::reject(const std::string& name, std::string reason) {
  const auto staysBecause = [&](const std::string& why) {
    return RejectedRequest{name, reason + "; it stays in " + own_->path + ": " + why};
  };
  auto opened = exchange();
  if (auto* fault = std::get_if<FileFault>(&opened)) return std::move(*fault);
  const auto& exchange = std::get<std::unique_ptr<Folder>>(opened);
  if (!exchange) return staysBecause(exchange_ + " is gone");
  if (auto fault = exchange->createFolder(std::string(kRejectedFolderName));
      fault && fault->error != EEXIST) {
    return staysBecause("cannot create " + rejected_ + ": " + fault->reason);
  }
  auto found = exchange->openFolder(std::string(kRejectedFolderName));
  if (auto* fault = std::get_if<FileFault>(&found)) {
    // Not a folder of the user's own: nothing goes there, and the taker stops.
    if (fault->found != FileFault::Found::nothing) return described("cannot read " + rejected_, *fault);
    return staysBecause("cannot read " + rejected_ + ": " + fault->reason);
  }
  const auto kept = keepAside(name, *std::get<std::unique_ptr<Folder>>(found));
  if (const auto* fault = std::get_if<FileFault>(&kept)) {
    return staysBecause("cannot move it to " + rejected_ + ": " + fault->reason);
  }
  if (const auto& as = std::get<std::string>(kept); as != name)
    reason += "; kept in " + rejected_ + " as " + as;
  return RejectedRequest{name, std::move(reason)};
}

std::variant<std::string, FileFault> RequestTaker::keepAside(const std::string& name, Folder& rejected) {
  for (int n = 1; n <= kNamesInRejected; ++n) {
    std::string as = n == 1 ? name : rejectedName(name, n);
    const auto fault = own_->folder->moveWithoutReplacing(name, rejected, as);
    if (!fault) return as;
    if (fault->error != EEXIST) return *fault;
  }
  return FileFault{EEXIST, "every name it may have there is taken"};
}

}  // namespace skiffwise
