#include <cstdint>
#include <vector>

#include "exchange/JsonWriter.h"
#include "exchange/Snapshot.h"

namespace skiffwise {

std::optional<std::string> writeSnapshot(const Snapshot& snapshot) {
  const auto generated = formatDateTime(snapshot.generated);
  if (!generated) return std::nullopt;
  std::string out = "{\"generated\":\"" + *generated + "\",\"roots\":[";

  // The nodes come in pre-order; each open level keeps how many of its
  // children are still to come, the roots' level below the rest.
  std::vector<std::size_t> left{snapshot.roots.size()};
  for (const SnapshotNode* node = snapshot.roots.empty() ? nullptr : &snapshot.roots.front();
       !left.empty();) {
    if (left.back() == 0) {
      left.pop_back();
      out += "]}";  // closes children and node, or roots and snapshot
      continue;
    }
    --left.back();
    if (out.back() != '[') out += ',';
    out += "{\"name\":";
    if (!appendJsonString(out, node->name)) return std::nullopt;
    out += ",\"path\":";
    if (!appendJsonString(out, node->path)) return std::nullopt;
    out += ",\"children\":[";
    left.push_back(node->children.size());
    ++node;
  }
  return out;
}

}  // namespace skiffwise
