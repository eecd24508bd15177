/*
 * Puts files on the disk for tests, with given bytes and, where wanted, a given modification time.
 * The time goes on last, because a later write would set it anew.
 */
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "exchange/HostFileSystem.h"

namespace skiffwise {

// Gives path (itself, not what a link leads to) the modification time.
inline void setModified(const std::filesystem::path& path, FileTime modified) {
  // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the
  // modification time.
  const std::array<timespec, 2> times{timespec{0, UTIME_OMIT},
                                      timespec{static_cast<time_t>(modified.seconds), modified.nanoseconds}};
  if (utimensat(AT_FDCWD, path.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::filesystem::filesystem_error("utimensat", path,
                                            std::error_code(errno, std::generic_category()));
  }
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void writeFileModified(const std::filesystem::path& path, const std::string& bytes,
                              FileTime modified) {
  writeFile(path, bytes);
  setModified(path, modified);
}

}  // namespace skiffwise
