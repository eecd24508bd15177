#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "exchange/FileSystem.h"

namespace skiffwise {

// A fault of the operating system's, with its own wording of the error.
inline FileFault faultOf(int error) { return {error, std::strerror(error)}; }

inline bool isOneOf(int error, std::initializer_list<int> errors) {
  return std::find(errors.begin(), errors.end(), error) != errors.end();
}

}  // namespace skiffwise
