#pragma once

#include <ostream>

#include "exchange/Snapshot.h"

namespace skiffwise {

// A snapshot in a failed expectation, as its document.
inline void PrintTo(const Snapshot& snapshot, std::ostream* out) {
  *out << writeSnapshot(snapshot).value_or("<a snapshot that cannot be written>");
}

}  // namespace skiffwise
