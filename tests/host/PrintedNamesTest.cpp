// What skiffwise-host prints for people shows names and paths escaped, so a
// folder named with ESC and a line feed cannot forge a line; its JSON stays
// JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "exchange/MoveRequest.h"
#include "exchange/RequestFileName.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tests/host/FileTimes.h"
#include "tests/host/HostTool.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

// Printed raw, it would move up a line, clear it and print a verdict of its
// own there, then turn the rest of the line around.
const std::string kForging = "x\x1b[1A\x1b[2K\nmenu: 999 destinations, depth 1\xe2\x80\xae";
const std::string kShown = "x\\x1b[1A\\x1b[2K\\x0amenu: 999 destinations, depth 1\\u202e";

void expectNoForgedLine(const std::string& text) {
  EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  EXPECT_EQ(text.find("\xe2\x80\xae"), std::string::npos) << text;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) EXPECT_FALSE(line.starts_with("menu: 999")) << text;
}

class PrintedNames : public HostTool {
 protected:
  const fs::path forgingHome = scratch.path() / kForging;
  const std::string shownHome = scratch.path().string() + "/" + kShown;
  const std::string forgingExchange = exchangeDirectoryPath(forgingHome.string());
};

TEST_F(PrintedNames, PublishTreeWarningsEscapeTheFolderNames) {
  const fs::path tree = scratch.path() / "tree";
  fs::create_directories(tree / ("." + kForging));
  fs::create_directories(tree / ("bad\xff" + kForging));
  fs::create_directories(tree / "kept");
  const auto result = run(homeArgs({"publish", "--tree", tree.string()}));
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string shownTree = tree.string();
  EXPECT_EQ(result.err, "warning: skipped hidden folder " + shownTree + "/." + kShown + "\n" +
                            "warning: skipped " + shownTree + "/bad\\xff" + kShown +
                            ": the name is not UTF-8\n");
  expectNoForgedLine(result.err);
}

TEST_F(PrintedNames, CheckEscapesThePathItEchoes) {
  const auto result = run({"check", (scratch.path() / kForging).string()});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "no menu: cannot read " + shownHome + ": No such file or directory\n");
  expectNoForgedLine(result.err);
}

TEST_F(PrintedNames, TakeEscapesItsMessagesButNotItsJsonLines) {
  fs::create_directories(forgingExchange);
  writeFile(pathIn(forgingExchange, kRequestsFolderName), "");
  const auto unreadable = run({"take", "--home", forgingHome.string()});
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_NE(unreadable.err.find(shownHome), std::string::npos) << unreadable.err;
  expectNoForgedLine(unreadable.err);
  fs::remove(pathIn(forgingExchange, kRequestsFolderName));

  PosixHostFileSystem files;
  const std::string requestsFolder = pathIn(forgingExchange, kRequestsFolderName);
  files.createFolderWithParents(requestsFolder);
  const std::string dest = "/a\\b" + kForging;
  const std::string good = *newRequestFileName(files);
  ASSERT_FALSE(files.writeNewFileAtomically(requestsFolder, good, *writeMoveRequest({"ask", dest, {"/s"}})));
  // A request that cannot be read, and at first nowhere to put it aside.
  const std::string bad = *newRequestFileName(files);
  ASSERT_FALSE(files.writeNewFileAtomically(requestsFolder, bad, "{}"));
  const std::string rejectedFolder = pathIn(forgingExchange, kRejectedFolderName);
  writeFile(rejectedFolder, "");
  const auto refused = run({"take", "--home", forgingHome.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(shownHome), std::string::npos) << refused.err;
  expectNoForgedLine(refused.err);
  fs::remove(rejectedFolder);

  const auto taken = run({"take", "--home", forgingHome.string()});
  EXPECT_NE(taken.err.find("rejected " + bad + ": "), std::string::npos) << taken.err;
  expectNoForgedLine(taken.err);

  // The good request goes out in whichever run came to it first.
  const std::string delivered = refused.out + taken.out;
  const auto read = readMoveRequest(delivered);
  ASSERT_TRUE(std::holds_alternative<MoveRequest>(read)) << delivered;
  EXPECT_EQ(std::get<MoveRequest>(read).dest, dest);
  EXPECT_NE(delivered.find("\xe2\x80\xae"), std::string::npos) << delivered;
}

}  // namespace
}  // namespace skiffwise
