#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skiffwise {

// Makes path and every missing folder above it; the outcome is the
// caller's to ignore, so none is given.
void createFolderWithParents(const std::string& path);

// "<canonical upper-case random UUID v4>.json", or none when the operating
// system's random source fails.
std::optional<std::string> newRequestFileName();

// Writes bytes as folder/name, atomically and without ever replacing an
// existing file. Returns none once the file exists under its final name;
// otherwise a description of what failed and why, with nothing left behind.
std::optional<std::string> writeNewFileAtomically(const std::string& folder, const std::string& name,
                                                  std::string_view bytes);

}  // namespace skiffwise
