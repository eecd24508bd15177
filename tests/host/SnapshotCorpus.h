/*
 * Builds snapshot JSON by joining text, with finished nodes passed in as the children or roots of
 * the next level. Nothing is escaped or separated here: callers supply JSON-ready strings and the
 * commas between siblings.
 */
#pragma once

#include <cstddef>
#include <string>

namespace skiffwise {

inline std::string nodeText(const std::string& name, const std::string& path,
                            const std::string& children = "") {
  return R"({"name":")" + name + R"(","path":")" + path + R"(","children":[)" + children + "]}";
}

inline std::string snapshotText(const std::string& roots,
                                const std::string& generated = "2025-03-14T09:26:53Z") {
  return R"({"generated":")" + generated + R"(","roots":[)" + roots + "]}";
}

// levels nodes, each the only child of the one above.
inline std::string chainText(std::size_t levels) {
  // The innermost node, so 0 levels gives the same text as 1.
  std::string nodes = nodeText("d", "/d");
  for (std::size_t i = 1; i < levels; ++i) nodes = nodeText("d", "/d", nodes);
  return snapshotText(nodes);
}

}  // namespace skiffwise
