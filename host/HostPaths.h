#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "exchange/FilePath.h"
#include "exchange/FileSystem.h"

namespace skiffwise {

// Folders of the host's own beside "Requests" in the exchange directory.
inline constexpr std::string_view kTakenFolderName = "Taken";
inline constexpr std::string_view kRejectedFolderName = "Rejected";

// Nothing of ours takes this long: a temporary file this old was left by a
// killed writer, and a request that waited this long waits for a host
// application that does not run.
inline constexpr std::chrono::minutes kAbandonedAfter{10};
// kAbandonedAfter in words.
inline constexpr std::string_view kAbandonedAfterWords = "ten minutes";

// How long before now the file was modified; negative for a time ahead.
[[nodiscard]] std::chrono::nanoseconds ageOf(FileTime modified, FileTime now);

// A file may be dated a little ahead of now by a clock that was ahead, or
// that of another machine; one dated further ahead would never grow old.
inline constexpr std::chrono::minutes kAheadAtMost{5};
// kAheadAtMost in words.
inline constexpr std::string_view kAheadAtMostWords = "five minutes";

// Whether a temporary file modified then was left by a killed writer: older
// than kAbandonedAfter, or dated more than kAheadAtMost ahead of now.
[[nodiscard]] bool isAbandoned(FileTime modified, FileTime now);

// The present time of the system clock, as file times are given.
[[nodiscard]] FileTime fileTimeNow();

}  // namespace skiffwise
