/*
 * Builds snapshot texts of a given node count and shape, and keeps each for later calls with the
 * same pair. On a miss the nodes are laid out level by level in a flat list, replayed in pre-order
 * into a SnapshotBuilder and written as text, which the spaced shape then passes through one more
 * step.
 */
#include "bench/support/GeneratedSnapshot.h"

#include <array>
#include <chrono>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "exchange/SnapshotBuilder.h"

namespace skiffwise::bench {

namespace {

constexpr std::size_t kFanOut = 8;
constexpr std::array<std::string_view, 8> kTitles = {
    "Invoices", "Café Lumière",        "Clients", "年度報告",
    "Photos",   "The \"Big\" Project", "Archive", "Übersicht",
};
constexpr std::array<std::string_view, 8> kAsciiTitles = {
    "Invoices", "Clients", "Photos", "Archive", "Reports", "Music", "Drafts", "Backups",
};

Snapshot generate(std::size_t count, Shape shape) {
  struct Flat {
    std::string name;
    std::string path;
    std::vector<std::size_t> children;
  };
  const bool ascii = shape != Shape::escapeHeavy;
  std::vector<Flat> flat;
  std::vector<std::size_t> roots;
  for (std::size_t i = 0; i < count; ++i) {
    // Level by level: node i's parent is (i - kFanOut) / kFanOut among the
    // first kFanOut roots.
    const bool isRoot = i < kFanOut;
    // A parent's index is lower than i, so its path is already built: nodes 64 to 71 all hang
    // below node 7, as (64 - 8) / 8 and (71 - 8) / 8 both give 7.
    const std::size_t parent = isRoot ? 0 : (i - kFanOut) / kFanOut;
    const std::string number = std::to_string(i);
    const std::string name = std::string((ascii ? kAsciiTitles : kTitles)[i % kTitles.size()]) + " " + number;
    const std::string base =
        isRoot ? std::string(ascii ? "/Volumes/Work" : "/Users/robin/Documents") : flat[parent].path;
    flat.push_back({name, base + "/" + (ascii ? number : name), {}});
    (isRoot ? roots : flat[parent].children).push_back(i);
  }
  // In pre-order, each node before its children.
  SnapshotBuilder builder(DateTime{std::chrono::seconds{1797582600}});
  // Sibling lists, each with the index of its next node. All but the root list belong to a node
  // still open in the builder, so popping the root list closes nothing.
  std::vector<std::pair<const std::vector<std::size_t>*, std::size_t>> open{{&roots, 0}};
  while (!open.empty()) {
    auto& [siblings, next] = open.back();
    if (next == siblings->size()) {
      open.pop_back();
      if (!open.empty()) builder.close();
      continue;
    }
    // next must advance before emplace_back, which may reallocate open and leave both references
    // dangling.
    const Flat& node = flat[(*siblings)[next++]];
    builder.open(node.name, node.path);
    open.emplace_back(&node.children, 0);
  }
  return builder.build();
}

// The compact text with a space after each ':' and ',' between tokens.
std::string spaced(const std::string& compact) {
  std::string out;
  out.reserve(compact.size() + compact.size() / 8);
  bool inString = false;
  for (std::size_t i = 0; i < compact.size(); ++i) {
    const char c = compact[i];
    out += c;
    if (inString) {
      if (c == '\\') {
        // Copied unexamined, so that an escaped quotation mark does not end the string.
        out += compact[++i];
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == ':' || c == ',') {
      out += ' ';
    }
  }
  return out;
}

}  // namespace

const std::string& generatedSnapshot(std::size_t count, Shape shape) {
  static std::map<std::pair<std::size_t, Shape>, std::string> made;
  auto found = made.find({count, shape});
  if (found == made.end()) {
    std::string text = *writeSnapshot(generate(count, shape));
    if (shape == Shape::spacedAscii) text = spaced(text);
    // A map's elements stay put on later insertions, so references already handed out remain
    // valid.
    found = made.emplace(std::pair{count, shape}, std::move(text)).first;
  }
  return found->second;
}

}  // namespace skiffwise::bench
