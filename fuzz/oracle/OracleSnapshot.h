#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/DateTime.h"
#include "exchange/Snapshot.h"

// The snapshot reader that the flat one replaced, over the event reader,
// with records that own their texts: the verdicts and records that the
// flat reader must agree with.
namespace skiffwise::oracle {

struct Node {
  std::string name;
  std::string path;
  std::vector<Node> children;
};

struct Snapshot {
  DateTime generated;
  std::vector<Node> roots;
};

[[nodiscard]] std::optional<Snapshot> readSnapshot(std::string_view document);

// The same nodes in the same order with the same texts, level by level.
[[nodiscard]] bool sameTree(const SnapshotNodes& read, const std::vector<Node>& owned);

}  // namespace skiffwise::oracle
