#include <chrono>
#include <iostream>
#include <iterator>
#include <variant>

#include "exchange/Snapshot.h"
#include "host/FolderTree.h"
#include "host/HostPaths.h"
#include "host/SnapshotPublisher.h"
#include "host/WholeFileOf.h"
#include "platform/posix/PosixFileSystem.h"
#include "tools/host/Commands.h"
#include "tools/host/ExchangeDirectoryOption.h"
#include "tools/host/StandardOutput.h"

namespace skiffwise::host {

namespace {

struct Document {
  std::variant<WholeFile, FileFault> file;
  std::string path;
};

std::optional<Document> standardInput() {
  std::cin.exceptions(std::ios::goodbit);
  const std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  if (std::cin.bad()) return std::nullopt;
  return Document{wholeFileOf(bytes), "standard input"};
}

// The tree's snapshot as written, or none after saying why.
std::optional<Document> treeDocument(FileSystem& files, const std::string& folder, std::size_t depth) {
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
  PosixFileSystem files;
  std::optional<Document> document;
  if (options.tree) {
    document = treeDocument(files, *options.tree, options.depth);
  } else if (*options.file == "-") {
    document = standardInput();
    if (!document) warn("not published: cannot read standard input");
  } else {
    document = Document{files.readWholeFile(*options.file), *options.file};
  }
  if (!document) return 1;

  const auto outcome = publishSnapshot(files, exchangeDirectoryFor(options.home), document->file,
                                       document->path, fileTimeNow());
  switch (outcome.kind) {
    case PublishOutcome::Kind::refused:
      warn("not published: " + outcome.verdict.line);
      return 1;
    case PublishOutcome::Kind::failed:
      warn("not published: " + outcome.failure);
      return 1;
    case PublishOutcome::Kind::published:
      break;
  }
  if (!outcome.verdict.menu()) {
    warn("warning: published, " + outcome.verdict.line);
    return 0;
  }
  return printLine(outcome.verdict.line) ? 0 : 1;
}

}  // namespace skiffwise::host
