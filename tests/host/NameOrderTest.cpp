#include "host/NameOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "exchange/JsonText.h"
#include "host/CaseFoldingTable.h"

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
      // Full case folding: "İ" is "i" and a combining dot above, so it
      // sorts among the i's; the dotless "ı" folds to nothing else; the
      // final sigma is "σ"; "ß" and "ẞ" are "ss".
      {"I", "i", "İ", "j"},
      {"ix", "iz", "İx", "jx"},
      {"i\u0307", "İ", "i\u0307x", "İy"},  // equal once folded, then by bytes
      {"Ix", "jx", "ıx"},
      {"Σα", "ςβ", "σγ"},
      {"ΣΟΦΟΣ", "σοφος", "σοφός"},
      {"ss", "ß", "ẞ", "st"},
      {"Strasse", "Straße", "Strast"},
      {"STRASSE", "STRAẞE", "strasse", "straße"},
      // Every script's capitals, as Unicode's full case folding gives them:
      // once folded the first letters are equal, and the second decide.
      {"șa", "Șb", "șc"},
      {"ệa", "Ệb", "ệc"},
      {"ǎa", "Ǎb", "ǎc"},
      {"ǆa", "ǅb", "Ǆc", "ǆd"},
      {"άa", "Άb", "άc"},
      {"ώa", "Ώb", "ώc"},
      {"ґa", "Ґb", "ґc"},
      {"ѣa", "Ѣb", "ѣc"},
      {"ӂa", "Ӂb", "ӂc"},
      {"ffa", "ﬀb", "FFc", "ﬀd"},
      {"ffia", "ﬃb", "FFIc"},
      {"ΐa", "ι\u0308\u0301b", "ΐc"},  // one letter folded into three
      {"µa", "Μb", "μc"},              // the micro sign is "μ"
      {"sa", "ſb", "Sc"},
      {"Ꭰa", "ꭰb", "Ꭰc"},  // Cherokee folds to its capitals
      {"𐐨a", "𐐀b", "𐐨c"},
      // Nothing is normalized: "é" is not "e" and U+0301.
      {"e\u0301z", "éa"},
      // Only ASCII digits make numbers; others are characters.
      {"a2", "a10", "a١٠", "a٢"},
      // A byte that is not UTF-8 folds to nothing.
      {"t", "\xDF"},
      {"Z", "\xC9", "\xE0"},
  };
  for (const auto& expected : orders) {
    auto shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::sort(shuffled.begin(), shuffled.end(), comesBefore);
    EXPECT_EQ(shuffled, expected);
  }
}

std::string utf8Of(char32_t c) {
  std::string text(4, '\0');
  text.resize(json::putUtf8(text.data(), c));
  return text;
}

// Each character of the table is found: equal to its folding once folded,
// the letters after them decide, whichever way round.
TEST(NameOrder, FoldsEveryCharacterThatUnicodeFolds) {
  for (const auto& entry : kCaseFoldings) {
    const std::string character = utf8Of(entry.character);
    std::string folded;
    for (const char32_t c : entry.folded) {
      if (c != 0) folded += utf8Of(c);
    }
    EXPECT_TRUE(comesBefore(character + "a", folded + "b")) << character;
    EXPECT_TRUE(comesBefore(folded + "a", character + "b")) << character;
  }
}

TEST(NameOrder, IsAStrictOrderOnNamesThatDifferOnlyInCaseOrZeros) {
  const std::vector<std::string> names = {"a1",   "A1",    "a01", "A01",     "a", "A", "\xFF",
                                          "\xFE", "a\xFF", "İ",   "i\u0307", "I", "ı", "ß",
                                          "ss",   "SS",    "ẞ",   "ς",       "σ", "Σ", "\xDF"};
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
