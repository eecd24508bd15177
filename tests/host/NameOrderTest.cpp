#include "host/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace skiffwise {
namespace {

TEST(NameOrder, FoldsCaseComparesNumbersAndBreaksTiesByBytes) {
  const std::vector<std::vector<std::string>> orders = {
      {"File 2", "file 10"},
      {"a", "B", "c"},
      {"x9", "x10", "x100"},
      {"x007", "x07", "x7"},  // equal as numbers, so by their bytes
      {"2024", "2025", "Archive"},
      {"report", "report 1", "report1"},
      {"Zebra", "Ärger", "ärger"},  // by code point once folded
      {"ÉTÉ", "été", "étés"},
      {"Ωmega", "ωmega"},
      {"Жук", "жук"},
      {"Œuvre", "œuvre"},
      {"", "0", "a"},
  };
  for (const auto& expected : orders) {
    auto shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), comesBefore);
    EXPECT_EQ(shuffled, expected);
  }
}

TEST(NameOrder, IsAStrictOrderOnNamesThatDifferOnlyInCaseOrZeros) {
  const std::vector<std::string> names = {"a1", "A1", "a01", "A01", "a", "A", "\xFF", "\xFE", "a\xFF"};
  for (const auto& a : names) {
    EXPECT_FALSE(comesBefore(a, a)) << a;
    for (const auto& b : names) {
      if (a == b) continue;
      EXPECT_NE(comesBefore(a, b), comesBefore(b, a)) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace skiffwise
