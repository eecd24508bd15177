#include "host/SnapshotPublisher.h"

#include "exchange/ExchangeDirectory.h"
#include "host/HostPaths.h"
#include "host/RandomName.h"
#include "host/StaleTemporaries.h"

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
void removeStaleTemporaries(Folder& folder, const std::string& path, FileTime now) {
  const auto listed = folder.list();
  if (!std::holds_alternative<std::vector<FolderEntry>>(listed)) return;
  const auto stale =
      staleTemporaries(folder, path, std::get<std::vector<FolderEntry>>(listed), isPublishTemporaryName, now);
  if (!std::holds_alternative<std::vector<std::string>>(stale)) return;
  for (const auto& name : std::get<std::vector<std::string>>(stale))
    static_cast<void>(folder.removeFile(name));
}

}  // namespace

WholeFile wholeFileOf(ByteBuffer bytes) {
  WholeFile whole;
  whole.opened.kind = FileKind::regular;
  whole.opened.size = bytes.size();
  whole.afterRead = whole.opened;
  whole.bytes = std::move(bytes);
  return whole;
}

WholeFile wholeFileOf(std::string_view bytes) { return wholeFileOf(ByteBuffer::copyOf(bytes)); }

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
    outcome.failure = std::move(*fault);
    return outcome;
  }
  // The extension's sandbox follows no link there, and nothing outside the
  // exchange directory is written.
  const auto opened = files.openFolder(exchangeDirectory);
  if (const auto* fault = std::get_if<FileFault>(&opened)) {
    outcome.failure = described("cannot use " + exchangeDirectory, *fault);
    return outcome;
  }
  removeStaleTemporaries(*std::get<std::unique_ptr<Folder>>(opened), exchangeDirectory, now);
  const auto name = randomName(random);
  if (!name) {
    outcome.failure = FileFault{0, "cannot name a temporary file: the random source failed"};
    return outcome;
  }
  if (auto fault = files.replaceFileAtomically(exchangeDirectory, std::string(kSnapshotFileName),
                                               temporaryNameOf(ownName(*name)),
                                               std::get<WholeFile>(document).bytes.view())) {
    outcome.failure = std::move(*fault);
    return outcome;
  }
  outcome.kind = PublishOutcome::Kind::published;
  return outcome;
}

}  // namespace skiffwise
