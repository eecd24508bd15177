#pragma once

#include <grp.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "tests/support/Child.h"

namespace skiffwise {

inline constexpr uid_t kNobody = 65534;

// Root ignores permissions, so then the body runs as nobody.
inline std::string reportOfUnprivilegedChild(const std::function<std::string()>& body) {
  return reportOfChild([&] {
    const bool dropped =
        geteuid() != 0 || (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0);
    return dropped ? body() : std::string("cannot drop privileges");
  });
}

}  // namespace skiffwise
