#include "host/RequestTaker.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "exchange/RequestFileName.h"
#include "host/HostPaths.h"
#include "host/RandomName.h"

namespace skiffwise {

namespace {

// Another taker may take over an empty folder between its making and its
// locking; a few fresh names get past that.
constexpr int kAttemptsAtOwnFolder = 8;

FileFault described(std::string what, const FileFault& fault) {
  return {fault.error, std::move(what) + ": " + fault.reason};
}

}  // namespace

RequestTaker::RequestTaker(FileSystem& files, const std::string& exchangeDirectory)
    : files_(files),
      requests_(pathIn(exchangeDirectory, kRequestsFolderName)),
      taken_(pathIn(exchangeDirectory, kTakenFolderName)),
      rejected_(pathIn(exchangeDirectory, kRejectedFolderName)) {}

RequestTaker::~RequestTaker() {
  // Before the lock goes, so that no one takes over a folder being removed.
  if (own_) static_cast<void>(files_.removeFolder(own_->path));
}

NextRequest RequestTaker::next(FileTime now) {
  if (!tookOver_) {
    if (auto fault = takeOverAbandonedClaims()) return std::move(*fault);
    tookOver_ = true;
  }
  if (!claimed_.empty()) {
    const std::string name = std::move(claimed_.front());
    claimed_.pop_front();
    return read(name);
  }
  auto claimed = claimNext(now);
  if (auto* fault = std::get_if<FileFault>(&claimed)) return std::move(*fault);
  const auto& name = std::get<std::optional<std::string>>(claimed);
  if (!name) return NoRequest{};
  return read(*name);
}

std::optional<FileFault> RequestTaker::done(const TakenRequest& taken) {
  if (!own_) return FileFault{0, "no request of " + taken.name + " was taken here"};
  const std::string path = pathIn(own_->path, taken.name);
  if (auto fault = files_.removeFile(path)) return described("cannot remove " + path, *fault);
  return std::nullopt;
}

std::optional<FileFault> RequestTaker::takeOverAbandonedClaims() {
  auto claims = lockAbandonedClaims(files_, taken_);
  if (auto* fault = std::get_if<FileFault>(&claims)) return std::move(*fault);
  for (const auto& claim : std::get<std::vector<AbandonedClaim>>(claims)) {
    if (auto fault = takeOver(claim)) return fault;
  }
  return std::nullopt;
}

// The claim's requests become this taker's, delivered before any other, in
// taking order; the folder goes while its lock is still held.
std::optional<FileFault> RequestTaker::takeOver(const AbandonedClaim& claim) {
  const std::string folder = pathIn(taken_, claim.name);
  const auto listed = files_.listFolder(folder);
  if (const auto* fault = std::get_if<FileFault>(&listed)) {
    if (fault->error == ENOENT) return std::nullopt;
    return described("cannot read " + folder, *fault);
  }
  std::vector<WaitingRequest> found;
  for (const auto& entry : std::get<std::vector<FolderEntry>>(listed)) {
    if (entry.kind != FileKind::regular || !isRequestFileName(entry.name)) continue;
    auto own = ownFolder();
    if (auto* fault = std::get_if<FileFault>(&own)) return std::move(*fault);
    const std::string to = pathIn(std::get<const OwnFolder*>(own)->path, entry.name);
    if (auto fault = files_.rename(pathIn(folder, entry.name), to)) {
      return described("cannot take over " + pathIn(folder, entry.name), *fault);
    }
    const auto status = files_.status(to);
    const auto* moved = std::get_if<FileStatus>(&status);
    found.push_back({moved ? moved->modified : FileTime{}, entry.name});
  }
  static_cast<void>(files_.removeFolder(folder));
  std::sort(found.begin(), found.end());
  for (auto& request : found) claimed_.push_back(std::move(request.name));
  return std::nullopt;
}

std::variant<const RequestTaker::OwnFolder*, FileFault> RequestTaker::ownFolder() {
  if (own_) return &*own_;
  if (auto fault = files_.createFolder(taken_); fault && fault->error != EEXIST) {
    return described("cannot create " + taken_, *fault);
  }
  for (int attempt = 0; attempt < kAttemptsAtOwnFolder; ++attempt) {
    const auto id = randomName(files_);
    if (!id) return FileFault{0, "cannot name a folder in " + taken_ + ": the random source failed"};
    const std::string path = pathIn(taken_, *id);
    if (auto fault = files_.createFolder(path)) {
      if (fault->error == EEXIST) continue;
      return described("cannot create " + path, *fault);
    }
    auto locked = files_.lockExclusively(path);
    if (auto* fault = std::get_if<FileFault>(&locked)) {
      if (fault->error != EWOULDBLOCK && fault->error != ENOENT)
        return described("cannot lock " + path, *fault);
      continue;
    }
    // Locked, so no other taker can remove it any more; but one may have
    // done so just before.
    const auto status = files_.status(path);
    if (const auto* found = std::get_if<FileStatus>(&status); found && found->kind == FileKind::folder) {
      own_ = OwnFolder{path, std::get<std::unique_ptr<FileLock>>(std::move(locked))};
      return &*own_;
    }
  }
  return FileFault{0, "cannot make a folder of its own in " + taken_};
}

std::variant<std::optional<std::string>, FileFault> RequestTaker::claimNext(FileTime now) {
  while (true) {
    if (waiting_.empty()) {
      auto scanned = scanRequestsFolder(files_, requests_, now);
      if (auto* fault = std::get_if<FileFault>(&scanned)) return std::move(*fault);
      auto& scan = std::get<RequestsFolderScan>(scanned);
      for (const auto& stale : scan.staleTemporaries)
        static_cast<void>(files_.removeFile(pathIn(requests_, stale)));
      if (scan.waiting.empty()) return std::nullopt;
      waiting_.assign(std::make_move_iterator(scan.waiting.begin()),
                      std::make_move_iterator(scan.waiting.end()));
    }
    const std::string name = std::move(waiting_.front().name);
    waiting_.pop_front();
    auto own = ownFolder();
    if (auto* fault = std::get_if<FileFault>(&own)) return std::move(*fault);
    const auto fault =
        files_.rename(pathIn(requests_, name), pathIn(std::get<const OwnFolder*>(own)->path, name));
    if (!fault) return name;
    // Gone: another taker claimed it first.
    if (fault->error != ENOENT) return described("cannot claim " + pathIn(requests_, name), *fault);
  }
}

NextRequest RequestTaker::read(const std::string& name) {
  const std::string path = pathIn(own_->path, name);
  const auto file = files_.readWholeFile(path);
  if (const auto* fault = std::get_if<FileFault>(&file))
    return reject(name, "cannot read it: " + fault->reason);
  auto request = readMoveRequest(std::get<WholeFile>(file).bytes.view());
  if (auto* unreadable = std::get_if<Unreadable>(&request))
    return reject(name, std::move(unreadable->description));
  return TakenRequest{name, std::get<MoveRequest>(std::move(request))};
}

RejectedRequest RequestTaker::reject(const std::string& name, std::string reason) {
  if (auto fault = files_.createFolder(rejected_); fault && fault->error != EEXIST) {
    return {name,
            reason + "; it stays in " + own_->path + ": cannot create " + rejected_ + ": " + fault->reason};
  }
  if (auto fault = files_.rename(pathIn(own_->path, name), pathIn(rejected_, name))) {
    return {name, reason + "; it stays in " + own_->path + ": cannot move it to " + rejected_ + ": " +
                      fault->reason};
  }
  return {name, std::move(reason)};
}

}  // namespace skiffwise
