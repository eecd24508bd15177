#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "exchange/Snapshot.h"
#include "exchange/SnapshotBuilder.h"
#include "platform/testing/AllocationCounter.h"

namespace skiffwise {
namespace {

constexpr std::size_t kNodes = 100'000;

// kNodes nodes, eight children a branch, filled level by level.
Snapshot hundredThousandNodes() {
  SnapshotBuilder builder(*parseDateTime("2025-03-14T09:26:53Z"));
  std::size_t made = 0;
  // Each level is the branches of the one above, eight children each.
  const auto subtree = [&](const auto& self, std::size_t levels) -> void {
    for (std::size_t i = 0; i < 8 && made < kNodes; ++i) {
      const std::string number = std::to_string(made++);
      builder.open("Folder " + number, "/Volumes/Work/" + number);
      if (levels > 1) self(self, levels - 1);
      builder.close();
    }
  };
  subtree(subtree, 6);
  return builder.build();
}

// Freeing gives back the two blocks, whatever the number of nodes.
TEST(SnapshotFree, MakesNoAllocatorCallPerNode) {
  if (!allocation::seesTheCAllocator()) GTEST_SKIP() << "the C allocator's calls cannot be counted here";
  Snapshot built = hundredThousandNodes();
  ASSERT_EQ(built.nodes().size(), kNodes);
  auto read = readSnapshot(*writeSnapshot(built));
  ASSERT_TRUE(std::holds_alternative<Snapshot>(read));
  for (Snapshot* snapshot : {&std::get<Snapshot>(read), &built}) {
    Snapshot dropped = std::move(*snapshot);
    const std::size_t before = allocation::calls();
    { const Snapshot freed = std::move(dropped); }
    EXPECT_EQ(allocation::calls() - before, 2u);
  }
}

}  // namespace
}  // namespace skiffwise
