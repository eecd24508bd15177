#include "host/doctor/CheckLine.h"

#include <gtest/gtest.h>

namespace skiffwise {
namespace {

// Names in a line and in the details under it are escaped; the line's own
// form is not.
TEST(CheckLineTest, NamesInTheLineAndItsDetailsCannotForgeALine) {
  auto line = failLine("Taken\x1b[2J", "1 in /home/a\nok: b", "remove \\ it\xe2\x80\xa8");
  line.details = {"folder\nfail: none",
                  "\xc2\x9b"
                  "31m\xff"};
  EXPECT_EQ(formatCheckLine(line),
            "fail: Taken\\x1b[2J: 1 in /home/a\\x0aok: b; remove \\\\ it\\u2028\n"
            "    folder\\x0afail: none\n"
            "    \\u009b31m\\xff\n");
  EXPECT_EQ(formatCheckLine(okLine("exchange directory", "/h\x7f/")), "ok: exchange directory: /h\\x7f/\n");
  EXPECT_EQ(formatCheckLine(skipLine("signature", "macOS\r only")), "skip: signature: macOS\\x0d only\n");
}

}  // namespace
}  // namespace skiffwise
