// The host contract's table of snapshots says what check says of each.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "host/SnapshotCheck.h"
#include "platform/posix/PosixFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/support/FileContent.h"

namespace skiffwise {
namespace {

TEST(ContractExamples, EachDocumentGetsTheVerdictTheContractGives) {
  const auto contract = fileContent(SKIFFWISE_HOST_CONTRACT);
  ASSERT_TRUE(contract);
  const std::regex row(R"(^\| ([^|]+) \| `(.+)` \| `(.+)` \|$)");
  const TemporaryDirectory folder;
  const std::string path = (folder.path() / "example.json").string();
  PosixFileSystem files;
  std::size_t rows = 0;
  std::istringstream lines(*contract);
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, row)) continue;
    ++rows;
    writeFile(path, match[2]);
    EXPECT_EQ(checkSnapshotFile(files, path).line, match[3]) << match[1];
  }
  EXPECT_GE(rows, 20u);
}

}  // namespace
}  // namespace skiffwise
