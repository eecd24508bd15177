#include <utility>
#include <vector>

#include "exchange/JsonWriter.h"
#include "exchange/Snapshot.h"

namespace skiffwise {

std::optional<std::string> writeSnapshot(const Snapshot& snapshot) {
  const auto generated = formatDateTime(snapshot.generated());
  if (!generated) return std::nullopt;
  std::string out = "{\"generated\":\"" + *generated + "\",\"roots\":[";

  // Each level keeps the siblings still to write; an explicit stack, so
  // that a deep tree never exhausts the C stack.
  std::vector<std::pair<SnapshotNodes::iterator, SnapshotNodes::iterator>> levels{
      {snapshot.roots().begin(), snapshot.roots().end()}};
  while (!levels.empty()) {
    auto& [next, end] = levels.back();
    if (next == end) {
      levels.pop_back();
      out += "]}";  // closes children and node, or roots and snapshot
      continue;
    }
    const SnapshotNode& node = *next++;
    if (out.back() != '[') out += ',';
    out += "{\"name\":";
    if (!appendJsonString(out, node.name)) return std::nullopt;
    out += ",\"path\":";
    if (!appendJsonString(out, node.path)) return std::nullopt;
    out += ",\"children\":[";
    levels.emplace_back(node.children.begin(), node.children.end());
  }
  return out;
}

}  // namespace skiffwise
