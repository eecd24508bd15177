#pragma once

#include <cstring>

#include "exchange/FileSystem.h"

namespace skiffwise {

// A fault of the operating system's, with its own wording of the error.
inline FileFault faultOf(int error) { return {error, std::strerror(error)}; }

}  // namespace skiffwise
