// take as a host runs it: alone, two at once, and watching.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "exchange/MoveRequest.h"
#include "exchange/RequestFileName.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tests/host/FileTimes.h"
#include "tests/host/HostTool.h"
#include "tests/support/FirstFolderToExchange.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

using TakeCommand = HostTool;

// Writes a request as the extension does; its name.
std::string writeRequest(PosixHostFileSystem& files, const std::string& requests, const std::string& dest) {
  // The first request of a test finds no folder to go into.
  files.createFolderWithParents(requests);
  const std::string name = *newRequestFileName(files);
  // Written atomically because the watch test does this while a taker is running, which must not
  // come upon half a request.
  const auto fault = files.writeNewFileAtomically(requests, name, *writeMoveRequest({"ask", dest, {"/s"}}));
  EXPECT_FALSE(fault) << fault->reason;
  return name;
}

// The caller passes the destination as the output spells it, with \/ for each slash.
std::string lineFor(const std::string& name, const std::string& escapedDest) {
  return R"({"file":")" + name + R"(","op":"ask","dest":")" + escapedDest + R"(","sources":["\/s"]})";
}

std::vector<std::string> linesOf(const std::string& text) {
  // Empty text gives no lines, and a last piece without a newline counts as a line.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(TakeCommand, PrintsEachRequestAsOneLineOldestFirstAndRemovesIt) {
  PosixHostFileSystem files;
  const std::string first = writeRequest(files, requests, "/first");
  const std::string second = writeRequest(files, requests, "/second");
  // The request written first gets the later time and the malformed one lies between the two. An
  // order by writing would therefore fail the comparison of the output.
  setModified(pathIn(requests, first), {1'700'000'000, 0});
  setModified(pathIn(requests, second), {1'600'000'000, 0});
  // The number 5 stands at column 20, where the rejection is expected to point.
  writeFile(pathIn(requests, "0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json"),
            R"({"op":"ask","dest":5,"sources":[]})");
  setModified(pathIn(requests, "0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json"), {1'650'000'000, 0});

  const auto result = run(homeArgs({"take"}));
  // A rejected request does not turn the status into a failure. It is reported on standard error
  // and moved to the Rejected folder, so its content is kept.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, lineFor(second, "\\/second") + "\n" + lineFor(first, "\\/first") + "\n");
  EXPECT_EQ(result.err,
            "rejected 0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json: line 1, column 20: dest: expected a string, "
            "found a "
            "number\n");
  EXPECT_TRUE(fs::is_empty(requests));
  EXPECT_TRUE(fs::exists(pathIn(exchange, "Rejected/0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json")));
}

TEST_F(TakeCommand, NoExchangeDirectoryIsNoRequestButAnUnreadableOneExitsOne) {
  // A missing exchange directory means that nobody has asked for anything yet: status 0, no
  // output, and the directory is not created either.
  const auto none = run(homeArgs({"take"}));
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out + none.err, "");
  EXPECT_FALSE(fs::exists(exchange));

  fs::create_directories(exchange);
  // A plain file in the place of the folder makes the requests unreadable, which must not pass for
  // having none.
  writeFile(requests, "");
  const auto unreadable = run(homeArgs({"take"}));
  EXPECT_EQ(unreadable.status, 1);
  EXPECT_EQ(unreadable.err, "cannot read " + requests + ": it is not a folder\n");
}

TEST_F(TakeCommand, ARequestThatCannotBePrintedStaysClaimedForTheNextTaker) {
  if (kFullDevice == nullptr) GTEST_SKIP() << "no device that fails writes as a full disk";
  PosixHostFileSystem files;
  const std::string name = writeRequest(files, requests, "/d");
  EXPECT_EQ(runWith(homeArgs({"take"}), {.out = kFullDevice}).status, 1);
  // The request has left the folder although printing failed. The next run still prints it, so it
  // was set aside and not lost.
  EXPECT_TRUE(fs::is_empty(requests));
  const auto again = run(homeArgs({"take"}));
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, lineFor(name, "\\/d") + "\n");
}

// Each request printed exactly once across both, none lost, and each
// taker's own order that of the modification times.
TEST_F(TakeCommand, TwoTakersShareTenThousandRequestsWithoutLossOrRepeat) {
  constexpr int kRequests = 10'000;
  PosixHostFileSystem files;
  std::map<std::string, std::pair<FileTime, std::string>> written;
  fs::create_directories(requests);
  for (int i = 0; i < kRequests; ++i) {
    // Every request has its own destination, so a line printed under the wrong name would be
    // noticed.
    const std::string dest = "/d" + std::to_string(i);
    // Without the extension's flush to disk, ten thousand times over.
    const std::string name = *newRequestFileName(files);
    writeFile(pathIn(requests, name), *writeMoveRequest({"ask", dest, {"/s"}}));
    // Times from the most recent back, so that name order and time order differ.
    const FileTime modified{1'700'000'000 - i / 1000, (i % 1000) * 1'000'000};
    // Times rise by a millisecond within each thousand and fall by a second from one thousand to
    // the next. Request 1234 gets 1,699,999,999 seconds and 234 milliseconds, and no two requests
    // share a time.
    setModified(pathIn(requests, name), modified);
    written[name] = {modified, lineFor(name, "\\/d" + std::to_string(i))};
  }
  std::vector<pid_t> takers;
  for (const char* out : {"one", "two"}) {
    // Both are started before either is waited for, so that they compete for the same folder. Each
    // writes to its own file.
    takers.push_back(spawnProgram(command(homeArgs({"take"})), {.out = (scratch.path() / out).string()}));
  }
  for (const pid_t taker : takers) EXPECT_EQ(exitStatusOf(taker), 0);

  std::set<std::string> printed;
  for (const char* out : {"one", "two"}) {
    // Starts over for each taker, because an order across the two is not promised.
    FileTime last{};
    for (const auto& line : linesOf(fileContent(scratch.path() / out).value_or(""))) {
      // The name follows the 9 characters of {"file":" and is 41 long: a UUID of 36 and .json.
      const std::string name = line.substr(9, 41);
      ASSERT_TRUE(written.count(name)) << line;
      EXPECT_EQ(line, written[name].second);
      // The set is shared by both outputs, so a repeat is caught whichever taker printed it.
      EXPECT_TRUE(printed.insert(name).second) << "printed twice: " << name;
      EXPECT_LE(last, written[name].first) << out << " took " << name << " out of order";
      last = written[name].first;
    }
  }
  // Each printed name was found among those written, so an equal count means that none was lost.
  EXPECT_EQ(printed.size(), static_cast<std::size_t>(kRequests));
  EXPECT_TRUE(fs::is_empty(requests));
}

// Waits for the watcher to print count lines; a hang fails instead of blocking.
std::vector<std::string> awaitLines(const fs::path& out, std::size_t count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::vector<std::string> lines;
  while (std::chrono::steady_clock::now() < deadline) {
    // Until the child has created the file there is nothing to read, which counts as no lines. The
    // whole output is read each time, so a line too many is returned as well and fails the
    // caller's comparison.
    lines = linesOf(fileContent(out).value_or(""));
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return lines;
}

TEST_F(TakeCommand, WatchTakesRequestsWrittenAfterItStartedAndStopsOnSignals) {
  for (const int signal : {SIGTERM, SIGINT}) {
    // The watcher starts in a home without an exchange directory and has to notice one that
    // appears later.
    fs::remove_all(firstFolderToExchange(home.path()));
    // One output file for each signal; with a shared one, lines of the earlier round could be read
    // before the new watcher empties it.
    const fs::path out = scratch.path() / ("watch" + std::to_string(signal));
    const pid_t watcher = spawnProgram(command(homeArgs({"take", "--watch"})), {.out = out.string()});
    PosixHostFileSystem files;
    const std::string first = writeRequest(files, requests, "/first");
    // Seeing this line also proves that the watcher is up before the second request is written.
    EXPECT_EQ(awaitLines(out, 1), std::vector<std::string>{lineFor(first, "\\/first")});
    // Written while it waits.
    const std::string second = writeRequest(files, requests, "/second");
    EXPECT_EQ(awaitLines(out, 2),
              (std::vector<std::string>{lineFor(first, "\\/first"), lineFor(second, "\\/second")}));
    kill(watcher, signal);
    // Status 0 means that the program handled the signal and exited by itself; being killed by it
    // would give -1.
    EXPECT_EQ(exitStatusOf(watcher), 0) << signal;
    EXPECT_TRUE(fs::is_empty(requests));
  }
}

}  // namespace
}  // namespace skiffwise
