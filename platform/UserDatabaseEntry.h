#pragma once

#include <optional>
#include <string>

namespace skiffwise {

// What the user database holds for a user; an unset or empty home field is
// no home, since an empty one would place files relative to the working
// directory.
struct UserDatabaseEntry {
  std::optional<std::string> home;
};

}  // namespace skiffwise
