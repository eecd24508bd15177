#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange/DateTime.h"
#include "exchange/Unreadable.h"

namespace skiffwise {

struct SnapshotNode {
  std::string name;
  std::string path;
  std::vector<SnapshotNode> children;

  friend bool operator==(const SnapshotNode&, const SnapshotNode&) = default;
};

struct Snapshot {
  DateTime generated;
  std::vector<SnapshotNode> roots;

  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// A whole snapshot, or unreadable; never a part of one.
[[nodiscard]] std::variant<Snapshot, Unreadable> readSnapshot(std::string_view document);

// None when a text is not UTF-8 or the date lies outside years 0000-9999.
[[nodiscard]] std::optional<std::string> writeSnapshot(const Snapshot& snapshot);

}  // namespace skiffwise
