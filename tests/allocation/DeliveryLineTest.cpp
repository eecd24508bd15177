#include "host/DeliveryLine.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/AllocationCounter.h"

namespace skiffwise {
namespace {

TakenRequest request(const std::string& dest) {
  return {"0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json", {"ask", dest, {"/Users/me/a.txt", "/Users/me/b"}}};
}

// The line of each request after the first is composed in the room of the
// one before, without a call to the allocator.
TEST(DeliveryLine, ComposesEachLineAfterTheFirstWithoutAnAllocation) {
  std::string line;
  ASSERT_TRUE(composeDeliveryLine(line, request("/Volumes/Archive/2025")));
  EXPECT_EQ(
      line,
      R"({"file":"0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json","op":"ask","dest":"\/Volumes\/Archive\/2025",)"
      R"("sources":["\/Users\/me\/a.txt","\/Users\/me\/b"]})"
      "\n");
  const auto next = request("/Volumes/Archive/2026");
  const std::size_t before = allocation::calls();
  ASSERT_TRUE(composeDeliveryLine(line, next));
  EXPECT_EQ(allocation::calls() - before, 0u);
  EXPECT_NE(line.find(R"("dest":"\/Volumes\/Archive\/2026")"), std::string::npos);
  EXPECT_FALSE(composeDeliveryLine(line, request("not UTF-8 \xff")));
}

}  // namespace
}  // namespace skiffwise
