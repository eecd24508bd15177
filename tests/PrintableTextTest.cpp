#include "exchange/PrintableText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiffwise {
namespace {

struct Shown {
  std::string text;
  std::string shown;
};

TEST(PrintableText, EscapesWhatCouldForgeALineDriveTheTerminalOrTurnTheText) {
  const std::vector<Shown> cases = {
      {"Work/Invoices 2025", "Work/Invoices 2025"},
      {"", ""},
      {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81",
       "caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x93\x81"},
      {"a\\b", "a\\\\b"},
      {"\\x1b", "\\\\x1b"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x1b[2J", "\\x1b[2J"},
      {"one\ntwo\r\tthree", "one\\x0atwo\\x0d\\x09three"},
      {"\x1f\x20\x7e\x7f", "\\x1f ~\\x7f"},
      // C1 controls, as characters and as the bytes of no character.
      {"\xc2\x80\xc2\x85\xc2\x9b\xc2\x9f\xc2\xa0", "\\u0080\\u0085\\u009b\\u009f\xc2\xa0"},
      {"\x85\x9b", "\\x85\\x9b"},
      // The line and paragraph separators and every bidirectional control.
      {"\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029"},
      {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
      {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad\xe2\x80\xae", "\\u202a\\u202b\\u202c\\u202d\\u202e"},
      {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
      {"invoice\xe2\x80\xae"
       "fdp.exe",
       "invoice\\u202efdp.exe"},
      // Their neighbours stay as they are.
      {"\xe2\x80\x8d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b",
       "\xe2\x80\x8d\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xd8\x9b"},
      // Bytes that are not UTF-8, one escape each: Latin-1, a cut-off
      // sequence, an overlong form, a surrogate, past U+10FFFF.
      {"caf\xe9", "caf\\xe9"},
      {"\xe2\x80", "\\xe2\\x80"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xff\xfe", "\\xff\\xfe"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(printableText(text), shown) << shown;
}

// A name with ESC and a line feed cannot pass for one of the tools' lines.
TEST(PrintableText, NothingShownHoldsAControlByteOrALineSeparator) {
  std::string every;
  for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
  every += "\xc2\x85\xe2\x80\xa8\xe2\x80\xa9\xe2\x80\xae\xe2\x81\xa9";
  const std::string shown = printableText(every);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F && byte < 0x80) << static_cast<int>(byte);
  }
}

}  // namespace
}  // namespace skiffwise
