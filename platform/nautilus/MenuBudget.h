#pragma once

#include <cstddef>

namespace skiffwise {

// Nautilus builds a GTK menu of every item the module hands it, and GTK's
// cost grows with each item and each page: the module hands it at most
// this many destination items, whole levels from the top while they fit.
// With 256 the slowest shape measured in Nautilus 43 (40 chains 250 deep,
// a page for each branch) adds 26 ms to a right-click, the whole tree of
// 10,000 items 1.85 s.
inline constexpr std::size_t kNautilusMenuBudget = 256;

// A menu wider than this is shown in parts of this many items each, so
// that no page is taller than an 800-pixel screen.
inline constexpr std::size_t kNautilusMenuPartWidth = 16;

// The items a whole tree takes: each node, and each branch's own item.
[[nodiscard]] constexpr std::size_t nautilusItemsOfWholeTree(std::size_t nodes, std::size_t branches) {
  return nodes + branches;
}

}  // namespace skiffwise
