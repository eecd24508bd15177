#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "exchange/FileFault.h"
#include "platform/posix/SystemCalls.h"

namespace skiffwise {

// Whether a file's final name may replace a file that bears it.
enum class FinalName { keepsAnyFile, replacesAnyFile };

// Writes bytes as folder/name through the temporary file
// folder/temporaryName, flushed to the disk before the rename and the folder
// after it, on the terms of FileSystem::writeNewFileAtomically (keepsAnyFile)
// or HostFileSystem::replaceFileAtomically (replacesAnyFile).
[[nodiscard]] std::optional<FileFault> writeAtomically(SystemCalls& calls, const std::string& folder,
                                                       const std::string& name,
                                                       const std::string& temporaryName,
                                                       std::string_view bytes, FinalName naming);

}  // namespace skiffwise
