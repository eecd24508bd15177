#pragma once

#include <string>

namespace skiffwise {

// Why an operation failed: the operating system's error number, 0 when the
// failure is not one of its own, and a reason for people to read.
//
// An operation that gives nothing fails with std::optional<FileFault>, one
// that gives something with a std::variant of it and a FileFault. A file
// read whole whose document does not hold is no fault of the file's: a
// request gives Unreadable, with its words, and a snapshot a
// SnapshotRefusal, which keeps where it stopped and words it only when
// asked. NoMenu carries a FileFault, a SnapshotRefusal or NoRoots, for a
// snapshot read whole whose "roots" is empty, to the extension's log and
// the host's diagnosis.
struct FileFault {
  // What the file itself is when that, and not the system, refused it.
  enum class Found { nothing, symbolicLink, otherOwner, notAFolder, notARegularFile, tooLarge };

  int error = 0;
  std::string reason;
  Found found = Found::nothing;
};

// fault, its reason preceded by what was being done: "what: reason".
[[nodiscard]] inline FileFault described(std::string what, const FileFault& fault) {
  return {fault.error, std::move(what) + ": " + fault.reason, fault.found};
}

}  // namespace skiffwise
