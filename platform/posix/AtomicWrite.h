#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "exchange/FileFault.h"
#include "exchange/HostFileSystem.h"
#include "platform/posix/SystemCalls.h"

namespace skiffwise {

// Writes bytes as folder/name through the temporary file
// folder/temporaryName, flushed to the disk before it is given its final
// name and the folder after, on the terms of
// FileSystem::writeNewFileAtomically.
[[nodiscard]] std::optional<FileFault> writeAtomically(SystemCalls& calls, const std::string& folder,
                                                       const std::string& name,
                                                       const std::string& temporaryName,
                                                       std::string_view bytes);

// Folder::writeTemporaryFile in the folder open as folder, which the file
// works in until it goes and whose path names the files in faults.
[[nodiscard]] std::variant<std::unique_ptr<TemporaryFile>, FileFault> writeTemporaryFileIn(
    SystemCalls& calls, int folder, const std::string& folderPath, const std::string& name,
    std::string_view bytes);

}  // namespace skiffwise
