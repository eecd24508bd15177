#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "exchange/HostFileSystem.h"
#include "exchange/RandomSource.h"
#include "host/SnapshotCheck.h"

namespace skiffwise {

struct PublishOutcome {
  enum class Kind {
    // The document is the snapshot file now; a verdict of noRoots means the
    // extension shows no menu, as the host may mean.
    published,
    // Not read whole: the snapshot stands, and nothing is left behind. Into
    // an exchange directory that was there, the document was written as a
    // temporary file while it was checked, and that file is removed; one
    // that was not is not made.
    refused,
    // The document reads, but it could not be installed; the old snapshot
    // stands.
    failed,
  };
  Kind kind = Kind::failed;
  SnapshotVerdict verdict;
  // Why it failed.
  FileFault failure;
};

// The name of the temporary file that a publish writes its document into:
// hidden, never the snapshot's own name.
[[nodiscard]] bool isPublishTemporaryName(std::string_view name);

// Bytes that were read in one piece, standing for a file that nothing
// changed while it was read (standard input, a document made here), so that
// they meet the same verdict as a file.
[[nodiscard]] WholeFile wholeFileOf(ByteBuffer bytes);
// The same for a copy of bytes.
[[nodiscard]] WholeFile wholeFileOf(std::string_view bytes);

// Installs the document that reading documentPath gave as the snapshot file
// of exchangeDirectory, creating the folder if needed, when the extension's
// verdict on it is anything but unreadable. A menu request at any moment
// reads the old snapshot or the new one, whole. Temporary files of earlier
// publishes that isAbandoned at now, which a killed publish left, are
// removed before the install. The document's bytes are spoilt: the
// check decodes them in place.
[[nodiscard]] PublishOutcome publishSnapshot(HostFileSystem& files, RandomSource& random,
                                             const std::string& exchangeDirectory,
                                             std::variant<WholeFile, FileFault>&& document,
                                             const std::string& documentPath, FileTime now);

}  // namespace skiffwise
