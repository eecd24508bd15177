#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "exchange/FileSystem.h"

namespace skiffwise {

// Folders of the host's own beside "Requests" in the exchange directory.
inline constexpr std::string_view kTakenFolderName = "Taken";
inline constexpr std::string_view kRejectedFolderName = "Rejected";

// A temporary file this old was left by a killed writer: no write of ours
// takes that long.
inline constexpr std::chrono::minutes kAbandonedAfter{10};

// folder + "/" + name, with no "/" doubled.
[[nodiscard]] std::string pathIn(std::string_view folder, std::string_view name);

// How long before now the file was modified; negative for a time ahead.
[[nodiscard]] std::chrono::nanoseconds ageOf(FileTime modified, FileTime now);

// Whether a temporary file modified then was left by a killed writer.
[[nodiscard]] bool isAbandoned(FileTime modified, FileTime now);

// The present time of the system clock, as file times are given.
[[nodiscard]] FileTime fileTimeNow();

}  // namespace skiffwise
