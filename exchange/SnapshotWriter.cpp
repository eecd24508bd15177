#include <utility>
#include <vector>

#include "exchange/JsonWriter.h"
#include "exchange/Snapshot.h"

namespace skiffwise {

std::optional<std::string> writeSnapshot(const Snapshot& snapshot) {
  const auto generated = formatDateTime(snapshot.generated);
  if (!generated) return std::nullopt;
  std::string out = "{\"generated\":\"" + *generated + "\",\"roots\":[";

  // Each level keeps the list it is walking and the next index in it; an
  // explicit stack, so that a deep tree never exhausts the C stack.
  std::vector<std::pair<const std::vector<SnapshotNode>*, std::size_t>> levels{{&snapshot.roots, 0}};
  while (!levels.empty()) {
    auto& [nodes, next] = levels.back();
    if (next == nodes->size()) {
      levels.pop_back();
      out += "]}";  // closes children and node, or roots and snapshot
      continue;
    }
    const SnapshotNode& node = (*nodes)[next];
    if (next++ > 0) out += ',';
    out += "{\"name\":";
    if (!appendJsonString(out, node.name)) return std::nullopt;
    out += ",\"path\":";
    if (!appendJsonString(out, node.path)) return std::nullopt;
    out += ",\"children\":[";
    levels.emplace_back(&node.children, 0);
  }
  return out;
}

}  // namespace skiffwise
