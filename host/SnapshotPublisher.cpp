#include "host/SnapshotPublisher.h"

#include <functional>
#include <future>
#include <optional>
#include <system_error>
#include <utility>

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

// Failures are left alone: the next publish tries again. own, the temporary
// file of this publish, is never taken for one, whatever the clock says.
void removeStaleTemporaries(Folder& folder, const std::string& path, const std::string& own, FileTime now) {
  const auto listed = folder.list();
  if (!std::holds_alternative<std::vector<FolderEntry>>(listed)) return;
  const auto stale =
      staleTemporaries(folder, path, std::get<std::vector<FolderEntry>>(listed), isPublishTemporaryName, now);
  if (!std::holds_alternative<std::vector<std::string>>(stale)) return;
  for (const auto& name : std::get<std::vector<std::string>>(stale)) {
    if (name != own) static_cast<void>(folder.removeFile(name));
  }
}

// The document's bytes under a temporary name of publish's own in folder.
struct Written {
  std::string name;
  std::unique_ptr<TemporaryFile> file;
};

std::variant<Written, FileFault> writeTemporary(Folder& folder, RandomSource& random,
                                                std::string_view bytes) {
  const auto name = randomName(random);
  if (!name) return FileFault{0, "cannot name a temporary file: the random source failed"};
  Written written{temporaryNameOf(ownName(*name)), nullptr};
  auto file = folder.writeTemporaryFile(written.name, bytes);
  if (auto* fault = std::get_if<FileFault>(&file)) return std::move(*fault);
  written.file = std::get<std::unique_ptr<TemporaryFile>>(std::move(file));
  return written;
}

// Once the file written is flushed (flushed being how that went): sweeps
// what killed publishes left and installs the file as the snapshot.
PublishOutcome installed(PublishOutcome outcome, Folder& folder, const std::string& exchangeDirectory,
                         Written& written, std::optional<FileFault> flushed, FileTime now) {
  outcome.kind = PublishOutcome::Kind::failed;
  if (flushed) {
    outcome.failure = std::move(*flushed);
    return outcome;
  }
  removeStaleTemporaries(folder, exchangeDirectory, written.name, now);
  if (auto fault = written.file->installAs(std::string(kSnapshotFileName))) {
    outcome.failure = std::move(*fault);
    return outcome;
  }
  outcome.kind = PublishOutcome::Kind::published;
  return outcome;
}

// The verdict on document, reached on a thread of its own while work runs
// on this one, or after work when no thread can be had. The thread makes no
// call of the file system's.
SnapshotVerdict verdictDuring(std::variant<WholeFile, FileFault>&& document, const std::string& documentPath,
                              const std::function<void()>& work) {
  const auto verdict = [&] { return snapshotVerdict(std::move(document), documentPath); };
  std::future<SnapshotVerdict> checking;
  try {
    checking = std::async(std::launch::async, verdict);
  } catch (const std::system_error&) {
    work();
    return verdict();
  }
  work();
  return checking.get();
}

// The order for an exchange directory that cannot be opened yet: the
// verdict, on a copy, before anything is made, so that a refused document
// never makes the folder.
PublishOutcome publishCheckedFirst(HostFileSystem& files, RandomSource& random,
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
  auto& folder = *std::get<std::unique_ptr<Folder>>(opened);
  auto written = writeTemporary(folder, random, std::get<WholeFile>(document).bytes.view());
  if (auto* fault = std::get_if<FileFault>(&written)) {
    outcome.failure = std::move(*fault);
    return outcome;
  }
  auto& temporary = std::get<Written>(written);
  return installed(std::move(outcome), folder, exchangeDirectory, temporary, temporary.file->flush(), now);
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

// Into an exchange directory that is there, the bytes are written first and
// checked in place, spoilt, while the file is flushed: the verdict costs
// little more than the wait for the disk.
PublishOutcome publishSnapshot(HostFileSystem& files, RandomSource& random,
                               const std::string& exchangeDirectory,
                               std::variant<WholeFile, FileFault>&& document, const std::string& documentPath,
                               FileTime now) {
  // A document that could not be read is refused before any folder is opened.
  if (std::holds_alternative<FileFault>(document)) {
    return publishCheckedFirst(files, random, exchangeDirectory, document, documentPath, now);
  }
  const auto opened = files.openFolder(exchangeDirectory);
  if (std::holds_alternative<FileFault>(opened)) {
    return publishCheckedFirst(files, random, exchangeDirectory, document, documentPath, now);
  }
  auto& folder = *std::get<std::unique_ptr<Folder>>(opened);
  auto written = writeTemporary(folder, random, std::get<WholeFile>(document).bytes.view());
  if (auto* fault = std::get_if<FileFault>(&written)) {
    // A document that does not read is refused, whatever else went wrong.
    PublishOutcome outcome{
        PublishOutcome::Kind::refused, snapshotVerdict(std::move(document), documentPath), {}};
    if (outcome.verdict.kind != SnapshotVerdict::Kind::unreadable) {
      outcome.kind = PublishOutcome::Kind::failed;
      outcome.failure = std::move(*fault);
    }
    return outcome;
  }
  auto& temporary = std::get<Written>(written);
  std::optional<FileFault> flushed;
  PublishOutcome outcome{
      PublishOutcome::Kind::refused,
      verdictDuring(std::move(document), documentPath, [&] { flushed = temporary.file->flush(); }),
      {}};
  // The temporary file goes with written.
  if (outcome.verdict.kind == SnapshotVerdict::Kind::unreadable) return outcome;
  return installed(std::move(outcome), folder, exchangeDirectory, temporary, std::move(flushed), now);
}

}  // namespace skiffwise
