#pragma once

#include <cstddef>

#include "exchange/Snapshot.h"

namespace skiffwise {

struct SnapshotSummary {
  // Every node is a destination, a branch as well as a leaf.
  std::size_t destinations = 0;
  // The deepest node level, the roots being level 1; 0 without roots.
  std::size_t depth = 0;
  // The nodes with children.
  std::size_t branches = 0;
};

[[nodiscard]] SnapshotSummary summarize(const Snapshot& snapshot);

}  // namespace skiffwise
