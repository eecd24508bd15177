/*
 * Reckons file ages against the system clock.
 */
#include "host/HostPaths.h"

namespace skiffwise {

std::chrono::nanoseconds ageOf(FileTime modified, FileTime now) {
  return std::chrono::seconds(now.seconds - modified.seconds) +
         std::chrono::nanoseconds(now.nanoseconds - modified.nanoseconds);
}

bool isAbandoned(FileTime modified, FileTime now) {
  const auto age = ageOf(modified, now);
  // Both bounds are exclusive: a file exactly ten minutes old is not yet abandoned.
  return age > kAbandonedAfter || age < -kAheadAtMost;
}

FileTime fileTimeNow() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // Rounding down keeps the nanoseconds non-negative even before 1970: -0.5 s becomes -1 s and
  // 500000000 ns.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  return {seconds.count(), std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()};
}

}  // namespace skiffwise
