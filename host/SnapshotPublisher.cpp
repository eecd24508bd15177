#include "host/SnapshotPublisher.h"

#include "exchange/ExchangeDirectory.h"
#include "host/HostPaths.h"
#include "host/RandomName.h"

namespace skiffwise {

namespace {

// "<snapshot file name>." + a random name: a name of publish's own, which
// its temporary file's name stands for.
std::string ownName(std::string_view random) {
  std::string name(kSnapshotFileName);
  name += '.';
  name += random;
  return name;
}

// Failures are left alone: the next publish tries again.
void removeStaleTemporaries(HostFileSystem& files, const std::string& folder, FileTime now) {
  const auto listed = files.listFolder(folder);
  if (!std::holds_alternative<std::vector<FolderEntry>>(listed)) return;
  for (const auto& entry : std::get<std::vector<FolderEntry>>(listed)) {
    if (entry.kind != FileKind::regular || !isPublishTemporaryName(entry.name)) continue;
    const std::string path = pathIn(folder, entry.name);
    const auto status = files.status(path);
    if (const auto* found = std::get_if<FileStatus>(&status); found && isAbandoned(found->modified, now)) {
      static_cast<void>(files.removeFile(path));
    }
  }
}

}  // namespace

WholeFile wholeFileOf(std::string_view bytes) {
  WholeFile whole;
  whole.bytes = ByteBuffer::copyOf(bytes);
  whole.opened.kind = FileKind::regular;
  whole.opened.size = bytes.size();
  whole.afterRead = whole.opened;
  return whole;
}

bool isPublishTemporaryName(std::string_view name) {
  const auto final = finalNameOf(name);
  const std::string own = ownName("");
  return final && final->starts_with(own) && isRandomName(final->substr(own.size()));
}

PublishOutcome publishSnapshot(HostFileSystem& files, RandomSource& random,
                               const std::string& exchangeDirectory,
                               const std::variant<WholeFile, FileFault>& document,
                               const std::string& documentPath, FileTime now) {
  PublishOutcome outcome{PublishOutcome::Kind::refused, snapshotVerdict(document, documentPath), {}};
  if (outcome.verdict.kind == SnapshotVerdict::Kind::unreadable) return outcome;

  outcome.kind = PublishOutcome::Kind::failed;
  if (auto fault = files.createFolderWithParents(exchangeDirectory)) {
    outcome.failure = fault->reason;
    return outcome;
  }
  // The extension's sandbox follows no link there, and nothing outside the
  // exchange directory is written.
  if (const auto opened = files.openFolder(exchangeDirectory); std::holds_alternative<FileFault>(opened)) {
    outcome.failure = "cannot use " + exchangeDirectory + ": " + std::get<FileFault>(opened).reason;
    return outcome;
  }
  removeStaleTemporaries(files, exchangeDirectory, now);
  const auto name = randomName(random);
  if (!name) {
    outcome.failure = "cannot name a temporary file: the random source failed";
    return outcome;
  }
  if (auto fault = files.replaceFileAtomically(exchangeDirectory, std::string(kSnapshotFileName),
                                               temporaryNameOf(ownName(*name)),
                                               std::get<WholeFile>(document).bytes.view())) {
    outcome.failure = std::move(fault->reason);
    return outcome;
  }
  outcome.kind = PublishOutcome::Kind::published;
  return outcome;
}

}  // namespace skiffwise
