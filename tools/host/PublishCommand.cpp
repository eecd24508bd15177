#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>
#include <variant>

#include "exchange/ExchangeDirectory.h"
#include "exchange/FileSizeBounds.h"
#include "exchange/Snapshot.h"
#include "host/FolderTree.h"
#include "host/HostPaths.h"
#include "host/SnapshotPublisher.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/posix/SystemCalls.h"
#include "tools/host/Commands.h"
#include "tools/host/ExchangeDirectoryOption.h"
#include "tools/support/StandardOutput.h"
#include "tools/support/StopSignals.h"

namespace skiffwise::host {

namespace {

struct Document {
  std::variant<WholeFile, FileFault> file;
  std::string path;
};

// The system's calls until a stop is asked; from then on nothing more is
// read, written, flushed, made or named, only closed and removed, so that
// the publish ends at its next call (a folder tree's walk too) and removes
// its temporary file on the way out.
class StoppableCalls final : public SystemCalls {
 protected:
  int before(Call call) override {
    if (!stopAsked() || call == Call::close || call == Call::unlink || call == Call::unlinkat) return 0;
    return ECANCELED;
  }
};

// The block comes from malloc and grows by realloc, so it must go back through free, not delete.
struct FreeBlock {
  void operator()(char* block) const { std::free(block); }
};

// Read no further than one byte past the bound, which the verdict then
// refuses, and never into more memory than that; read straight into the
// block that is written and checked, with no copy of it.
std::optional<Document> standardInput() {
  constexpr std::size_t kMost = kMaxSnapshotFileSize + 1;
  std::size_t capacity = std::size_t{64} * 1024;
  std::unique_ptr<char, FreeBlock> block(static_cast<char*>(std::malloc(capacity)));
  if (!block) return std::nullopt;
  std::size_t filled = 0;
  while (filled < kMost) {
    // Only a full block grows: from 64 KiB to 128, then 256 and so on, each step capped at kMost.
    if (filled == capacity) {
      capacity = std::min(2 * capacity, kMost);
      char* grown = static_cast<char*>(std::realloc(block.get(), capacity));
      if (grown == nullptr) return std::nullopt;
      // realloc has already taken over the old block, so it is released here without being freed.
      // Had realloc failed, the old block would still be owned and freed on return.
      static_cast<void>(block.release());
      block.reset(grown);
    }
    const std::size_t got = std::fread(block.get() + filled, 1, capacity - filled, stdin);
    // Zero means either the end of the input or an error; ferror tells them apart after the loop.
    if (got == 0) break;
    filled += got;
  }
  if (std::ferror(stdin) != 0) return std::nullopt;
  // The room that the last doubling left goes back; should that fail, the
  // larger block serves as well.
  if (char* fitted = static_cast<char*>(std::realloc(block.get(), filled == 0 ? 1 : filled))) {
    // Empty input asks for 1 byte above, since realloc to 0 may free the block and return null,
    // which would pass for a failure that left it intact.
    static_cast<void>(block.release());
    block.reset(fitted);
  }
  return Document{wholeFileOf(ByteBuffer(block.release(), filled)), "standard input"};
}

// The tree's snapshot as written, or none after saying why.
std::optional<Document> treeDocument(HostFileSystem& files, const std::string& folder, std::size_t depth) {
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  auto walked = snapshotOfFolderTree(files, folder, depth, now);
  if (const auto* fault = std::get_if<FileFault>(&walked)) {
    warn("not published: " + fault->reason);
    return std::nullopt;
  }
  const auto& tree = std::get<FolderTree>(walked);
  for (const auto& warning : tree.warnings) warn("warning: " + warning);
  const auto bytes = writeSnapshot(tree.snapshot);
  if (!bytes) {
    warn("not published: the snapshot of " + folder + " cannot be written");
    return std::nullopt;
  }
  return Document{wholeFileOf(*bytes), folder};
}

}  // namespace

int runPublish(const PublishOptions& options) {
  askToStopOnSignals();
  StoppableCalls calls;
  PosixHostFileSystem files(calls);
  std::optional<Document> document;
  if (options.tree) {
    document = treeDocument(files, *options.tree, options.depth);
  } else if (*options.file == "-") {
    document = standardInput();
    if (!document) warn("not published: cannot read standard input");
  } else {
    document = Document{files.readWholeFile(*options.file, kMaxSnapshotFileSize), *options.file};
  }
  const auto stopped = [] {
    warn("not published: stopped by a signal");
    return 1;
  };
  if (stopAsked()) return stopped();
  if (!document) return 1;

  const std::string exchange = exchangeDirectoryFor(options.home);
  const auto outcome =
      publishSnapshot(files, files, exchange, std::move(document->file), document->path, fileTimeNow());
  if (outcome.kind != PublishOutcome::Kind::published && stopAsked()) return stopped();
  switch (outcome.kind) {
    case PublishOutcome::Kind::refused:
      warn("not published: " + outcome.verdict.line);
      return 1;
    case PublishOutcome::Kind::failed:
      warn("not published: " + outcome.failure.reason);
      return 1;
    case PublishOutcome::Kind::published:
      break;
  }
  if (!outcome.verdict.menu()) {
    warn("warning: published, " + outcome.verdict.line);
    return 0;
  }
  if (writeToStandardOutput(outcome.verdict.line, "\n")) return 0;
  warn("the snapshot is published all the same: " + exchange + std::string(kSnapshotFileName));
  return 1;
}

}  // namespace skiffwise::host
