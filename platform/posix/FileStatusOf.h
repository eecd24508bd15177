/*
 * Translates a stat result into the program's own file status, hiding platform differences in the
 * time fields.
 */
#pragma once

#include <sys/stat.h>

#include "exchange/FileSystem.h"

namespace skiffwise {

// user: the one this process acts as.
inline FileStatus fileStatusOf(const struct stat& status, uid_t user) {
  // Kinds not matched below, such as a FIFO, keep the default.
  FileStatus result;
  if (S_ISREG(status.st_mode)) {
    result.kind = FileKind::regular;
  } else if (S_ISDIR(status.st_mode)) {
    result.kind = FileKind::folder;
  } else if (S_ISLNK(status.st_mode)) {
    result.kind = FileKind::symbolicLink;
  }
  // Drops the file type bits: 0100644 becomes 0644.
  result.permissions = static_cast<std::uint32_t>(status.st_mode & 07777);
  result.ownedByUser = status.st_uid == user;
  // A negative size would turn into a huge unsigned one.
  result.size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
#if defined(__APPLE__)
  result.modified = {status.st_mtimespec.tv_sec, status.st_mtimespec.tv_nsec};
#else
  result.modified = {status.st_mtim.tv_sec, status.st_mtim.tv_nsec};
#endif
  return result;
}

}  // namespace skiffwise
