#pragma once

#include <string>

namespace skiffwise {

// Where and why reading a document stopped, for diagnosis only.
struct Unreadable {
  std::string description;
};

}  // namespace skiffwise
