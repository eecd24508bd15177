#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/Snapshot.h"
#include "exchange/SnapshotAssembly.h"

namespace skiffwise {

// Makes a snapshot node by node in pre-order, for tests and tools:
//   SnapshotBuilder(at).open("Work", "/w").leaf("Invoices", "/w/i").close()
//       .leaf("Photos", "/p").build()
class SnapshotBuilder {
 public:
  explicit SnapshotBuilder(DateTime generated) : generated_(generated) {}

  // A node whose children are the nodes added until its close().
  SnapshotBuilder& open(std::string_view name, std::string_view path);
  SnapshotBuilder& close();
  SnapshotBuilder& leaf(std::string_view name, std::string_view path) { return open(name, path).close(); }

  // The snapshot, with any node still open closed. Throws std::bad_alloc,
  // and std::length_error past the most nodes or texts a snapshot holds.
  [[nodiscard]] Snapshot build();

 private:
  struct Open {
    std::uint32_t node;
    std::uint32_t children;
  };

  DateTime generated_;
  SnapshotAssembly nodes_;
  std::string texts_;
  std::vector<Open> open_;
  std::uint32_t roots_ = 0;
  std::size_t pathBytes_ = 0;
};

}  // namespace skiffwise
