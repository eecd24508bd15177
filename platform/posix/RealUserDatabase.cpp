/*
 * Finds the home folder of the real user in the user database, doubling the buffer for as long as
 * the entry does not fit.
 */
#include "platform/posix/RealUserDatabase.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace skiffwise {

std::optional<UserDatabaseEntry> lookUpRealUser() {
  const uid_t uid = getuid();
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 where the system names no size.
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  constexpr std::size_t kLargestBuffer = std::size_t{1} << 24;
  while (true) {
    passwd entry{};
    passwd* result = nullptr;
    const int error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
    // From 1024 bytes, fourteen doublings reach the 16 MiB at which it gives up.
    if (error == ERANGE && buffer.size() < kLargestBuffer) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // An unknown user is no error: error is 0 and result null.
    if (error != 0 || result == nullptr) return std::nullopt;
    UserDatabaseEntry found;
    if (result->pw_dir != nullptr && result->pw_dir[0] != '\0') found.home = result->pw_dir;
    return found;
  }
}

}  // namespace skiffwise
