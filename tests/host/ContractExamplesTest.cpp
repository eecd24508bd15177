// The host contract's tables say what the tools do.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "exchange/MoveRequest.h"
#include "host/NameOrder.h"
#include "host/SnapshotCheck.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/ContractRows.h"
#include "tests/host/FileTimes.h"

namespace skiffwise {
namespace {

TEST(ContractExamples, EachDocumentGetsTheVerdictTheContractGives) {
  const TemporaryDirectory folder;
  const std::string path = (folder.path() / "example.json").string();
  PosixHostFileSystem files;
  const auto rows = contractRows(R"(^\| ([^|]+) \| `(.+)` \| `(.+)` \|$)");
  for (const auto& row : rows) {
    writeFile(path, row[2]);
    EXPECT_EQ(checkSnapshotFile(files, path).line, row[3]) << row[1];
  }
  EXPECT_GE(rows.size(), 20u);
}

// The contract's table of members read, object by object.
std::map<std::string, std::vector<std::string>> membersRead() {
  std::map<std::string, std::vector<std::string>> read;
  for (const auto& row :
       contractRows(R"(^\| (the snapshot|a node|a request) \| (`[a-z]+`(, `[a-z]+`)*) \|$)")) {
    read[row[1]] = namesInBackticks(row[2]);
  }
  return read;
}

using Members = std::vector<std::pair<std::string, std::string>>;

// {"a":1,"b":2} with the member at twice (if any) written twice.
std::string object(const Members& members, std::size_t twice) {
  // Values go in as JSON text, unescaped. An index past the last member repeats nothing; index 0
  // with a:1 and b:2 gives {"a":1,"a":1,"b":2}. A length above 1 means that something follows the
  // brace, so a comma is due.
  std::string text = "{";
  for (std::size_t i = 0; i < members.size(); ++i) {
    for (int times = i == twice ? 2 : 1; times > 0; --times) {
      if (text.size() > 1) text += ',';
      text += '"' + members[i].first + "\":" + members[i].second;
    }
  }
  return text + "}";
}

// Values for the members that the contract names, and one member of
// another name in each object; every one is repeated in turn.
const std::map<std::string, std::string> kValues = {
    {"generated", R"("2025-03-14T09:26:53Z")"},
    {"name", R"("Work")"},
    {"path", R"("/w")"},
    {"children", "[]"},
    {"op", R"("ask")"},
    {"dest", R"("/d")"},
    {"sources", R"(["/s"])"},
};

// Apart from roots, a name that the table lists but kValues lacks makes at() throw, so a member
// added to the contract needs a value there. The value of icon repeats a member itself, so a
// reader that refused duplicates inside a member it skips would show too.
Members membersOf(const std::vector<std::string>& read, const std::string& roots) {
  Members members;
  for (const auto& name : read) members.emplace_back(name, name == "roots" ? roots : kValues.at(name));
  members.emplace_back("icon", R"({"a":1,"a":2})");
  return members;
}

// Exactly the members of the table refuse a document when they repeat:
// every other member repeats unnoticed, and a member that a reader reads
// beyond the table would leave the documents built from it unread.
TEST(ContractExamples, ExactlyTheMembersReadRefuseADocumentWhenRepeated) {
  const auto read = membersRead();
  ASSERT_EQ(read.size(), 3u);
  const auto isRead = [&](const std::string& object, const std::string& name) {
    const auto& names = read.at(object);
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  constexpr std::size_t kNone = 99;

  const TemporaryDirectory folder;
  const std::string path = (folder.path() / "example.json").string();
  PosixHostFileSystem files;
  const Members node = membersOf(read.at("a node"), "");
  const auto verdict = [&](std::size_t topTwice, std::size_t nodeTwice) {
    std::string roots = "[";
    roots += object(node, nodeTwice);
    roots += ']';
    writeFile(path, object(membersOf(read.at("the snapshot"), roots), topTwice));
    return checkSnapshotFile(files, path).line;
  };
  const std::string whole = verdict(kNone, kNone);
  ASSERT_EQ(whole, "menu: 1 destinations, depth 1, generated 2025-03-14T09:26:53Z");
  const auto expectVerdict = [&](const std::string& object, const std::string& name,
                                 const std::string& line) {
    if (isRead(object, name)) {
      EXPECT_TRUE(line.ends_with(": duplicate member \"" + name + "\"")) << line;
    } else {
      EXPECT_EQ(line, whole) << name;
    }
  };
  const Members top = membersOf(read.at("the snapshot"), "[]");
  for (std::size_t i = 0; i < top.size(); ++i) expectVerdict("the snapshot", top[i].first, verdict(i, kNone));
  for (std::size_t i = 0; i < node.size(); ++i) expectVerdict("a node", node[i].first, verdict(kNone, i));

  const Members request = membersOf(read.at("a request"), "");
  ASSERT_TRUE(std::holds_alternative<MoveRequest>(readMoveRequest(object(request, kNone))));
  for (std::size_t i = 0; i < request.size(); ++i) {
    const auto outcome = readMoveRequest(object(request, i));
    if (isRead("a request", request[i].first)) {
      ASSERT_TRUE(std::holds_alternative<Unreadable>(outcome)) << request[i].first;
      EXPECT_TRUE(
          std::get<Unreadable>(outcome).description.ends_with(request[i].first + ": duplicate member"))
          << std::get<Unreadable>(outcome).description;
    } else {
      EXPECT_TRUE(std::holds_alternative<MoveRequest>(outcome)) << request[i].first;
    }
  }
}

// Each row of the contract's table of siblings is in the order that
// publish --tree gives them, from whichever order they come in.
TEST(ContractExamples, SiblingsStandInTheContractsOrder) {
  const auto rows = contractRows(R"(^\| (`[^`]+`( `[^`]+`)+) \|$)");
  for (const auto& row : rows) {
    const auto expected = namesInBackticks(row[1]);
    auto sorted = expected;
    std::reverse(sorted.begin(), sorted.end());
    std::sort(sorted.begin(), sorted.end(), comesBefore);
    EXPECT_EQ(sorted, expected) << row[0];
  }
  EXPECT_GE(rows.size(), 10u);
}

}  // namespace
}  // namespace skiffwise
