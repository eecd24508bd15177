// check and publish as a host or a person runs them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/nautilus/MenuBudget.h"
#include "tests/host/FileTimes.h"
#include "tests/host/HostTool.h"
#include "tests/host/SnapshotCorpus.h"
#include "tests/support/FirstFolderToExchange.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

using SnapshotCommands = HostTool;

// B sits inside A, so verdicts on this document say 2 destinations, depth 2. The +01:00 offset has
// to come back as written, not turned into UTC.
const std::string kGood = snapshotText(nodeText("A", "/a", nodeText("B", "/b")), "2025-03-14T10:26:53+01:00");

// The first case names no file, so check looks at the snapshot under the home, where nothing has
// been published yet. The third has both a home and a file: the file decides, or the missing
// snapshot would make it exit 1.
TEST_F(SnapshotCommands, CheckSaysWhetherThereIsAMenuWithExitStatusAndOneLine) {
  const std::string file = (scratch.path() / "mine.json").string();
  writeFile(file, kGood);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {homeArgs({"check"}), 1, "", "no menu: cannot read " + snapshot + ": No such file or directory\n"},
      {{"check", file}, 0, "menu: 2 destinations, depth 2, generated 2025-03-14T10:26:53+01:00\n", ""},
      {homeArgs({"check", file}), 0, "menu: 2 destinations, depth 2, generated 2025-03-14T10:26:53+01:00\n",
       ""},
  };
  for (const auto& c : cases) {
    const auto result = run(c.args);
    EXPECT_EQ(result.status, c.status) << c.args.back();
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
  std::string leaves;
  // The loop runs up to and including the budget, which makes budget + 1 leaves: the smallest menu
  // that gets the notice about GNOME Files.
  for (std::size_t each = 0; each <= kNautilusMenuBudget; ++each) {
    if (each > 0) leaves += ',';
    leaves += nodeText("L", "/l/" + std::to_string(each));
  }
  writeFile(file, snapshotText(leaves, "2025-03-14T10:26:53Z"));
  EXPECT_EQ(run({"check", file}).out,
            "menu: " + std::to_string(kNautilusMenuBudget + 1) +
                " destinations, depth 1, generated 2025-03-14T10:26:53Z; more than GNOME "
                "Files shows whole (" +
                std::to_string(kNautilusMenuBudget) + " items)\n");
  // A document can be read whole and still give no menu. check counts that as failure, just as it
  // does a file it cannot read.
  writeFile(file, snapshotText(""));
  const auto noRoots = run({"check", file});
  EXPECT_EQ(noRoots.status, 1);
  EXPECT_EQ(noRoots.err, "no menu: the snapshot has no roots\n");
}

// Status 2 keeps a wrong command line apart from status 1, which means there is no menu or the
// publish failed. Among the cases are two sources at once (a file and --tree), --depth without
// --tree, and --depth of 0, 256 or no number.
TEST_F(SnapshotCommands, BadArgumentsExitTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {},
           {"menu"},
           {"check", "a", "b"},
           {"check", "--watch"},
           {"publish"},
           {"publish", "a", "--tree", "b"},
           {"publish", "a", "--depth", "2"},
           {"publish", "--tree", "b", "--depth", "0"},
           {"publish", "--tree", "b", "--depth", "256"},
           {"publish", "--tree", "b", "--depth", "x"},
           {"take", "extra"},
           {"take", "--home"},
       }) {
    const auto result = run(args);
    // The label looks at the first and last argument, which an empty list does not have; hence the
    // test for empty.
    EXPECT_EQ(result.status, 2) << (args.empty() ? "" : args[0] + " ..." + args.back());
    EXPECT_EQ(result.out, "");
  }
}

// Without a working directory a relative path names nothing: it is not
// taken as one under "/". An empty path names nothing either.
TEST_F(SnapshotCommands, ARelativePathWithoutAWorkingDirectoryOrAnEmptyOneIsABadArgument) {
  // The folder lies in the scratch directory under a fixed name, so the loop below can make it
  // again for each case.
  const std::string gone = (scratch.path() / "gone").string();
  const std::string why = " is relative, and the working directory cannot be had: No such file or directory";
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"check", "rel"}, "file: rel" + why},
           {{"check", "rel\x1b[2J\n"}, "file: rel\\x1b[2J\\x0a" + why},
           {{"check", "--home", "rel"}, "--home: rel" + why},
           {{"publish", "rel/doc.json"}, "file: rel/doc.json" + why},
           {{"publish", "--home", "rel", "-"}, "--home: rel" + why},
           {{"publish", "--tree", "rel"}, "--tree: rel" + why},
           {{"take", "--home", "rel"}, "--home: rel" + why},
           {{"doctor", "--home", "rel"}, "--home: rel" + why},
           {{"doctor", "--bundle", "rel"}, "--bundle: rel" + why},
       }) {
    // The previous run ended with this folder removed, and a program can only be started in a
    // folder that exists at that moment.
    fs::create_directory(gone);
    const auto result = runProgramIn(gone, WorkingDirectory::removed, command(args));
    EXPECT_EQ(result.status, 2) << message;
    EXPECT_EQ(result.out, "");
    // Just the beginning is compared; whatever else the program prints after this line is left
    // open. In the second case the escape byte and the newline must appear as text, so that a name
    // cannot start a line of its own.
    EXPECT_TRUE(result.err.starts_with("skiffwise-host: " + message + "\n")) << result.err;
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"check", "--home", ""},
           {"check", ""},
           {"publish", "--home", "", "-"},
           {"publish", ""},
           {"publish", "--tree", ""},
           {"take", "--home", ""},
           {"doctor", "--home", ""},
           {"doctor", "--bundle", ""},
       }) {
    const auto result = run(args);
    EXPECT_EQ(result.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(result.out, "");
    // The options and the file word the start of this message differently, so the test looks for
    // the part they share.
    EXPECT_NE(result.err.find(": must not be empty\n"), std::string::npos) << result.err;
  }

  // Arguments echoed in the parser's own words are escaped too.
  const auto extra = run({"check", "a", "b\x1b[2J"});
  EXPECT_EQ(extra.status, 2);
  EXPECT_TRUE(extra.err.starts_with("skiffwise-host: The following argument was not expected: b\\x1b[2J\n"))
      << extra.err;

  // The program puts the working directory in front of a relative path, and the system reports
  // that directory with links resolved. Without canonical, a temporary directory reached through a
  // link would make the message below differ.
  const std::string here = fs::canonical(scratch.path()).string();
  writeFile(here + "/mine.json", kGood);
  const auto kept = runProgramIn(here, WorkingDirectory::kept, command({"check", "./mine.json"}));
  EXPECT_EQ(kept.status, 0) << kept.err;
  // The "./" in the middle must be gone from the message, although there is no folder rel to look
  // it up in.
  const auto missing = runProgramIn(here, WorkingDirectory::kept, command({"check", "rel/./none.json"}));
  EXPECT_EQ(missing.err, "no menu: cannot read " + here + "/rel/none.json: No such file or directory\n");
}

TEST_F(SnapshotCommands, AFailedWriteToStandardOutputExitsOne) {
  const std::string file = (scratch.path() / "mine.json").string();
  writeFile(file, kGood);
  // The pointer is null where the platform has no such device; the pipe below then covers the
  // failed write alone.
  if (kFullDevice != nullptr) {
    EXPECT_EQ(runWith({"check", file}, {.out = kFullDevice}).status, 1);
    EXPECT_EQ(runWith(homeArgs({"publish", file}), {.out = kFullDevice}).status, 1);
  }
  // A pipe whose reader is gone fails the write rather than killing the process.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The reading end is closed before the program starts, so its first write already finds no
  // reader.
  close(fds[0]);
  // spawnProgram sets SIGPIPE back to its default, which kills. The program must therefore deal
  // with the signal itself: if it were killed, exitStatusOf would give -1 instead of 1.
  const pid_t child = spawnProgram(command({"check", file}), {.outDescriptor = fds[1]});
  close(fds[1]);
  EXPECT_EQ(exitStatusOf(child), 1);
}

TEST_F(SnapshotCommands, PublishInstallsAFileOrStandardInputAndSaysWhatTheExtensionShows) {
  const std::string file = (scratch.path() / "mine.json").string();
  writeFile(file, kGood);
  for (const bool fromStandardInput : {false, true}) {
    // Each pass starts without an exchange directory. Otherwise the second could pass on the
    // snapshot that the first one installed.
    fs::remove_all(firstFolderToExchange(home.path()));
    const auto result = fromStandardInput ? runWith(homeArgs({"publish", "-"}), {.in = file})
                                          : run(homeArgs({"publish", file}));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "menu: 2 destinations, depth 2, generated 2025-03-14T10:26:53+01:00\n");
    EXPECT_EQ(fileContent(snapshot), kGood);
  }
}

TEST_F(SnapshotCommands, PublishRefusesWhatIsNotReadWholeAndLeavesTheOldSnapshot) {
  const std::string good = (scratch.path() / "good.json").string();
  const std::string bad = (scratch.path() / "bad.json").string();
  writeFile(good, kGood);
  // The small "t" between date and time is the only fault. Column 14 in the message is the opening
  // quote of the value: the brace, the quoted key and the colon take up columns 1 to 13.
  writeFile(bad, snapshotText(nodeText("A", "/a"), "2025-03-14t09:26:53Z"));
  // The rest of the test is about keeping an old snapshot, so it stops here if there is none.
  ASSERT_EQ(run(homeArgs({"publish", good})).status, 0);
  const auto refused = run(homeArgs({"publish", bad}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "not published: no menu: line 1, column 14: generated: not a date-time of the form "
            "2025-03-14T09:26:53Z\n");
  EXPECT_EQ(fileContent(snapshot), kGood);
  const auto missing = run(homeArgs({"publish", (scratch.path() / "missing.json").string()}));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(fileContent(snapshot), kGood);
}

TEST_F(SnapshotCommands, PublishWarnsThatASnapshotWithoutRootsShowsNoMenu) {
  const std::string empty = (scratch.path() / "empty.json").string();
  writeFile(empty, snapshotText(""));
  const auto result = run(homeArgs({"publish", empty}));
  // Where check exits 1 for such a document, publish exits 0, because it did install the file. The
  // warning goes to standard error and standard output stays empty.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "warning: published, no menu: the snapshot has no roots\n");
  EXPECT_EQ(fileContent(snapshot), snapshotText(""));
}

TEST_F(SnapshotCommands, PublishTreeMakesTheSnapshotFromFolders) {
  // With --depth 2 the menu holds "File 2", "file 10" and "deeper", which makes 3 destinations.
  // "deepest" lies on the third level and is cut off, and the hidden folder is skipped with a
  // warning.
  const fs::path tree = scratch.path() / "tree";
  for (const char* folder : {"file 10/deeper/deepest", "File 2", ".cache"})
    fs::create_directories(tree / folder);
  // The trailing "/" must not show up as a double one in the paths below.
  const auto result = run(homeArgs({"publish", "--tree", tree.string() + "/", "--depth", "2"}));
  EXPECT_EQ(result.status, 0) << result.err;
  // The time is that of the run, so only the text around it can be compared.
  EXPECT_TRUE(result.out.starts_with("menu: 3 destinations, depth 2, generated ")) << result.out;
  EXPECT_TRUE(result.out.ends_with("Z\n")) << result.out;
  EXPECT_EQ(result.err, "warning: skipped hidden folder " + tree.string() + "/.cache\n");
  const std::string t = tree.string();
  // If no snapshot was written, the empty string makes the search below fail instead of reading an
  // absent value.
  const std::string written = fileContent(snapshot).value_or("");
  // The snapshot writes each "/" in a path as "\/", so the expected text needs the same form.
  const std::string escaped = [&] {
    std::string out;
    for (const char c : t) out += c == '/' ? std::string("\\/") : std::string(1, c);
    return out;
  }();
  // "File 2" comes before "file 10" because 2 is less than 10. An order that ignored case but
  // compared digit by digit would put "file 10" first, as 1 sorts before 2.
  EXPECT_NE(
      written.find(R"("roots":[{"name":"File 2","path":")" + escaped + R"(\/File 2","children":[]},)" +
                   R"({"name":"file 10","path":")" + escaped + R"(\/file 10","children":[{"name":"deeper")"),
      std::string::npos)
      << written;
  // A missing folder is no bad argument: the command line is well formed, so the status is 1 and
  // not 2.
  const auto missing = run(homeArgs({"publish", "--tree", (scratch.path() / "none").string()}));
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(missing.err.starts_with("not published: cannot read ")) << missing.err;
}

}  // namespace
}  // namespace skiffwise
