// The programs against the file system a real user's machine has: folders
// removed, made again, swapped for links; huge files; other users.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/inotify.h>
#include <sys/syscall.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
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
using Clock = std::chrono::steady_clock;

using MessyExchange = HostTool;

// Used where promptness itself is under test. The 30-second limits elsewhere only bound a hang:
// the polling helpers return as soon as their condition holds, so a passing run does not wait them
// out.
constexpr auto kWithinASecond = std::chrono::seconds(1);

// Makes the folder on every call, so a test can remove or rename Requests and simply write again.
// Returns the bare file name, not a path; callers join it with pathIn. A failed write is a
// non-fatal failure and the name is still returned.
std::string writeRequest(PosixHostFileSystem& files, const std::string& requests, const std::string& dest) {
  static_cast<void>(files.createFolderWithParents(requests));
  const std::string name = *newRequestFileName(files);
  const auto fault = files.writeNewFileAtomically(requests, name, *writeMoveRequest({"ask", dest, {"/s"}}));
  EXPECT_FALSE(fault) << fault->reason;
  return name;
}

// A final newline adds no empty line, but an unfinished last line is returned like a whole one:
// "a\nb" gives two lines, "a\n" gives one. Callers that must tell them apart look at the end of
// the text themselves.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The lines printed to out once there are count of them, or those there are
// when the time is up.
std::vector<std::string> linesWithin(const fs::path& out, std::size_t count, Clock::duration within) {
  const auto deadline = Clock::now() + within;
  std::vector<std::string> lines;
  do {
    // An output file that does not exist yet reads as no lines, so polling may begin before the
    // program has opened it. The body runs before the time is tested, so even a zero limit reads
    // once.
    lines = linesOf(fileContent(out).value_or(""));
    if (lines.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (Clock::now() < deadline);
  // May hold fewer or more lines than asked for; the caller has to check the size before indexing.
  return lines;
}

// The exit status if the child ends within the time, else -2 (and it is killed).
int exitWithin(pid_t child, Clock::duration within) {
  const auto deadline = Clock::now() + within;
  int status = 0;
  // With WNOHANG, waitpid gives 0 as long as the child is still running, and its pid once it has
  // ended and been reaped.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      kill(child, SIGKILL);
      // SIGKILL cannot be caught, so this wait ends soon; it reaps the child so that no zombie
      // stays behind for the rest of the run.
      waitpid(child, &status, 0);
      return -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child ended by a signal gives -1, so a program that dies of SIGTERM instead of handling it
  // fails a comparison with 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Cuts out the raw text between the quotes without undoing JSON escapes, which is why tests expect
// "\\/second" for a dest of /second. In {"dest":"\/d"} the key is found at 1, the value starts at
// 1 + 8 = 9 and the closing quote is at 12, so 3 characters are returned. A line without the key
// gives an empty string.
std::string destOf(const std::string& line) {
  const auto at = line.find(R"("dest":")");
  return at == std::string::npos ? "" : line.substr(at + 8, line.find('"', at + 8) - at - 8);
}

// Every name below root with its kind and mode, for comparing before and after.
std::string treeOf(const fs::path& root) {
  std::ostringstream tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // symlink_status describes a link itself. With plain status, a folder replaced by a link to a
    // like folder would look unchanged.
    const auto status = entry.symlink_status();
    // The content of regular files goes in as well, so a rewrite that keeps name and mode still
    // shows. A file that cannot be read is noted as "?".
    tree << entry.path().lexically_relative(root).string() << " " << static_cast<int>(status.type()) << " "
         << static_cast<int>(status.permissions()) << " "
         << (fs::is_regular_file(status) ? fileContent(entry.path()).value_or("?") : "") << "\n";
  }
  return tree.str();
}

// Taken disappears under a running watch, which then has to deliver a new request without a
// restart and still end with status 0 when told to stop.
TEST_F(MessyExchange, AWatchWhoseTakenIsRemovedDeliversTheNextAndStopsOnSigterm) {
  const fs::path out = scratch.path() / "out";
  PosixHostFileSystem files;
  const std::string first = writeRequest(files, requests, "/first");
  // The first request is already there when the watch starts, so its delivery also covers what was
  // waiting beforehand.
  const pid_t watcher = spawnProgram(command(homeArgs({"take", "--watch"})), {.out = out.string()});
  // Waiting for this line makes sure the watcher is at work before Taken is removed; otherwise the
  // removal could come before the watcher had used it.
  ASSERT_EQ(linesWithin(out, 1, std::chrono::seconds(30)).size(), 1u);
  fs::remove_all(pathIn(exchange, kTakenFolderName));
  writeRequest(files, requests, "/second");
  const auto lines = linesWithin(out, 2, kWithinASecond);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(destOf(lines[1]), "\\/second");
  const auto asked = Clock::now();
  kill(watcher, SIGTERM);
  EXPECT_EQ(exitWithin(watcher, kWithinASecond), 0) << "not ended within a second of SIGTERM";
  EXPECT_LT(Clock::now() - asked, kWithinASecond);
  static_cast<void>(first);
}

TEST_F(MessyExchange, AWatchDeliversWhatIsWrittenAfterRequestsWasRemovedMovedOrMadeAgain) {
  const fs::path out = scratch.path() / "out";
  const pid_t watcher = spawnProgram(command(homeArgs({"take", "--watch"})), {.out = out.string()});
  PosixHostFileSystem files;
  writeRequest(files, requests, "/first");
  ASSERT_EQ(linesWithin(out, 1, std::chrono::seconds(30)).size(), 1u);

  fs::remove_all(requests);
  writeRequest(files, requests, "/after-removal");
  ASSERT_EQ(linesWithin(out, 2, std::chrono::seconds(30)).size(), 2u);

  // A renamed directory lives on under its new name. A watch bound to the directory instead of the
  // path would stay attached to Moved, without any error, and hear nothing of the new Requests.
  fs::rename(requests, pathIn(exchange, "Moved"));
  writeRequest(files, requests, "/after-move");
  const auto lines = linesWithin(out, 3, std::chrono::seconds(30));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(destOf(lines[2]), "\\/after-move");
  kill(watcher, SIGTERM);
  EXPECT_EQ(exitWithin(watcher, std::chrono::seconds(30)), 0);
}

// Both names at once, so that no watcher sees either missing in between.
void swapEntries(const fs::path& one, const fs::path& other) {
#if defined(__linux__)
  // Both paths must exist already, since the two entries trade places in one step. ASSERT here
  // returns from this helper only, so after a failure the calling test runs on.
  ASSERT_EQ(syscall(SYS_renameat2, AT_FDCWD, one.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE), 0);
#elif defined(__APPLE__)
  ASSERT_EQ(renamex_np(one.c_str(), other.c_str(), RENAME_SWAP), 0);
#endif
}

// A take --watch started on a Requests made for it, once it has printed the
// request written first to out; -1 when it did not.
class WatchingExchange : public MessyExchange {
 protected:
  // The folder is made before the watcher starts and the request written after, so the watch
  // begins on an empty Requests. The caller owns the returned pid and has to end and reap it; on
  // failure that is done here, and -1 is returned.
  pid_t watcherPastItsFirstRequest() {
    static_cast<void>(files.createFolderWithParents(requests));
    const pid_t watcher =
        spawnProgram(command(homeArgs({"take", "--watch"})), {.out = out.string(), .err = err.string()});
    writeRequest(files, requests, "/first");
    if (linesWithin(out, 1, std::chrono::seconds(30)).size() == 1) return watcher;
    kill(watcher, SIGKILL);
    waitpid(watcher, nullptr, 0);
    return -1;
  }

  // Built from scratch, a member of the base class and so constructed before these. Standard error
  // has a file of its own so that tests can compare all of it exactly.
  const fs::path out = scratch.path() / "out";
  const fs::path err = scratch.path() / "err";
  PosixHostFileSystem files;
};

// An exchange directory moved away, removed or made anew is followed by its
// path; only one that cannot be used any more ends the watch.
TEST_F(WatchingExchange, AWatchFollowsItsExchangeDirectoryAndEndsOnlyWhenItCannotBeUsed) {
  const pid_t watcher = watcherPastItsFirstRequest();
  // Must stop the test: kill with a pid of -1 signals every process this user may signal, not one
  // watcher.
  ASSERT_GT(watcher, 0);
  const fs::path folder = fs::path(exchange).parent_path();

  // The parent is moved, not the exchange directory, whose own entries do not change at all. Only
  // its path stops leading to it.
  fs::rename(folder, home.path() / "Gone");
  writeRequest(files, requests, "/after-move");
  ASSERT_EQ(linesWithin(out, 2, std::chrono::seconds(30)).size(), 2u) << "deaf once the folder moved";
  // The watcher may make Requests again while the folder is being removed.
  for (std::error_code busy; fs::remove_all(folder, busy), busy;) busy.clear();
  writeRequest(files, requests, "/after-removal");
  const auto lines = linesWithin(out, 3, std::chrono::seconds(30));
  ASSERT_EQ(lines.size(), 3u) << "deaf once the folder was removed";
  EXPECT_EQ(destOf(lines[2]), "\\/after-removal");

  writeFile(folder.parent_path() / "a file", "");
  // Swapped in one step, a regular file stands where the folder was. Removing the folder first
  // would leave a gap in which the watcher could make it anew.
  swapEntries(folder.parent_path() / "a file", folder);
  EXPECT_EQ(exitWithin(watcher, std::chrono::seconds(30)), 1);
  // Comparing the whole text also shows that the earlier move and removal put nothing on standard
  // error.
  EXPECT_EQ(fileContent(err).value_or(""), "cannot read " + exchange + ": it is not a folder\n");
}

// Removed again and again, Requests is made and watched again each time,
// and a request written between two removals is delivered.
TEST_F(WatchingExchange, AWatchOutlastsAStormOfRemovals) {
  const pid_t watcher = watcherPastItsFirstRequest();
  ASSERT_GT(watcher, 0);
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (Clock::now() < until) {
    std::error_code ignored;
    // Removes Requests only while it is empty; with anything inside, the call fails and the error
    // is dropped. The storm therefore cannot delete a request, only the folder around it.
    fs::remove(requests, ignored);
  }
  writeRequest(files, requests, "/after-the-storm");
  const auto lines = linesWithin(out, 2, std::chrono::seconds(30));
  ASSERT_EQ(lines.size(), 2u) << fileContent(err).value_or("");
  EXPECT_EQ(destOf(lines[1]), "\\/after-the-storm");
  kill(watcher, SIGTERM);
  EXPECT_EQ(exitWithin(watcher, kWithinASecond), 0);
  // Losing the folder over and over is ordinary for a watch, so none of it may be reported.
  EXPECT_EQ(fileContent(err).value_or(""), "");
}

// In the same words as a plain take.
TEST_F(MessyExchange, ARequestsSwappedForALinkEndsAWatchAsItStopsATake) {
  const TemporaryDirectory outside;
  const fs::path err = scratch.path() / "err";
  PosixHostFileSystem files;
  static_cast<void>(files.createFolderWithParents(requests));
  const pid_t watcher = spawnProgram(command(homeArgs({"take", "--watch"})), {.err = err.string()});
  writeRequest(files, requests, "/first");
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  // The request was written before this loop, so an empty Requests means that the watcher has
  // taken it and is past its start.
  while (!fs::is_empty(requests) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  fs::create_directory_symlink(outside.path(), pathIn(exchange, "Link"));
  // After the swap the real folder is the one named Link and Requests is the link. Since Requests
  // is never absent, the watch meets a link and not a missing folder it could make again.
  swapEntries(pathIn(exchange, "Link"), requests);
  EXPECT_EQ(exitWithin(watcher, std::chrono::seconds(30)), 1);
  const std::string said = "cannot read " + requests + ": it is a symbolic link\n";
  EXPECT_EQ(fileContent(err).value_or(""), said);
  EXPECT_EQ(run(homeArgs({"take"})).err, said);
}

// Whatever it does, a blocked write to standard output too (a pipe nobody
// reads, a host whose mv hangs), a stop signal ends a taker within a
// second; what it had claimed and not printed whole, the next one prints.
TEST_F(MessyExchange, ATakeBlockedOnItsOutputEndsWithinASecondOfAStopSignal) {
  // Enough to overfill a pipe. Each line counted below has at least 50 characters, so 1500 of them
  // come to 75,000 bytes or more, above the 65,536 a Linux pipe holds by default.
  constexpr int kRequests = 1500;
  PosixHostFileSystem files;
  for (const bool watching : {false, true}) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(watching ? "--watch, signal " : "signal ") + std::to_string(signal));
      fs::remove_all(exchange);
      std::set<std::string> written;
      static_cast<void>(files.createFolderWithParents(requests));
      for (int i = 0; i < kRequests; ++i) {
        const std::string name = *newRequestFileName(files);
        // A plain write is enough here because no taker runs yet that could read a half-written
        // file.
        writeFile(pathIn(requests, name), *writeMoveRequest({"ask", "/d", {std::string(64, 's')}}));
        written.insert(name);
      }
      int pipe[2];
      ASSERT_EQ(::pipe(pipe), 0);
      std::vector<std::string> args{"take"};
      if (watching) args.emplace_back("--watch");
      const pid_t taker = spawnProgram(command(homeArgs(args)), {.outDescriptor = pipe[1]});
      // The test has to give up its own copy of the write end. With it open, the read loop below
      // would never see the end of the pipe and would block for ever.
      close(pipe[1]);
      // Until it blocks, the pipe full.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const auto asked = Clock::now();
      kill(taker, signal);
      EXPECT_EQ(exitWithin(taker, kWithinASecond), 0);
      EXPECT_LT(Clock::now() - asked, kWithinASecond);
      std::string printed;
      std::array<char, 65536> block{};
      // Drained only after the taker has ended, so nothing made room in the pipe while the stop
      // was being timed. read gives 0 once no write end is open.
      for (ssize_t got; (got = read(pipe[0], block.data(), block.size())) > 0;)
        printed.append(block.data(), static_cast<std::size_t>(got));
      close(pipe[0]);
      // Stands for the next taker: it has to print everything the stopped one did not print whole,
      // from Requests or from an unfinished claim.
      const auto next = runWith(homeArgs({"take"}), {});
      EXPECT_EQ(next.status, 0) << next.err;
      std::set<std::string> delivered;
      std::size_t twice = 0;
      for (const auto& line : linesOf(printed + next.out)) {
        // Passes over a line cut short by the stop. The name sits at offset 9 and has 41
        // characters, a 36-character id and ".json", so 9 + 41 = 50 is the shortest line that
        // holds it all.
        if (line.size() < 50 || line.back() != '}') continue;
        if (!delivered.insert(line.substr(9, 41)).second) ++twice;
      }
      // Equality checks both ways: no request is lost and no name turns up that was not written.
      EXPECT_EQ(delivered, written);
      // The one in hand at most, printed in part before the stop.
      EXPECT_LE(twice, 1u);
    }
  }
}

TEST_F(MessyExchange, APublishStoppedBySignalOrFileSizeLimitLeavesNothingBehind) {
  // Large enough to be written still when the stop comes.
  const std::string document = (scratch.path() / "large.json").string();
  // JSON allows white space after the document, so these 64 MiB of blanks make the file slow to
  // write while it stays valid.
  writeFile(document,
            R"({"generated":"2025-03-14T09:26:53Z","roots":[]})" + std::string(std::size_t{64} << 20, ' '));
  // With an error_code, an exchange directory that cannot be opened gives an empty range instead
  // of an exception, and so counts as having no temporary file.
  const auto noTemporary = [&] {
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(exchange, none)) {
      if (entry.path().filename().string().ends_with(".part")) return false;
    }
    return true;
  };
  PosixHostFileSystem files;
  static_cast<void>(files.createFolderWithParents(exchange));
  const fs::path err = scratch.path() / "err";
  // The limit of 1 MiB is far below the 64 MiB document, so the write fails partway. Passing a
  // file size limit also raises SIGXFSZ, which by default ends the process; status 1 with a
  // message shows that publish reports the error instead.
  const pid_t limited =
      spawnProgram(command(homeArgs({"publish", document})), {.err = err.string(), .fileSizeLimit = 1 << 20});
  EXPECT_EQ(exitStatusOf(limited), 1);
  EXPECT_TRUE(fileContent(err).value_or("").starts_with("not published: cannot write "))
      << fileContent(err).value_or("");
  EXPECT_NE(fileContent(err).value_or("").find("File too large"), std::string::npos);
  EXPECT_TRUE(noTemporary());
  EXPECT_FALSE(fs::exists(snapshot));
#if defined(__linux__)
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    // Told the moment the temporary file is made.
    const int watch = inotify_init1(IN_CLOEXEC);
    // Added before the publisher starts, since inotify tells only of what happens after the watch
    // exists. The exchange directory has to be there already, which is why it was made above.
    ASSERT_GE(inotify_add_watch(watch, exchange.c_str(), IN_CREATE), 0);
    const pid_t publisher = spawnProgram(command(homeArgs({"publish", document})), {.err = err.string()});
    // The kernel fills this with inotify_event records, hence the alignment. One record with the
    // longest name takes 16 + 255 + 1 = 272 bytes, and a buffer too small for the next record
    // makes read fail.
    alignas(inotify_event) std::array<char, 4096> events{};
    ASSERT_GT(read(watch, events.data(), events.size()), 0);
    kill(publisher, signal);
    close(watch);
    // A stopped publish exits 1 because its work was not done, whereas a stopped take exits 0.
    EXPECT_EQ(exitWithin(publisher, std::chrono::seconds(30)), 1);
    EXPECT_EQ(fileContent(err).value_or(""), "not published: stopped by a signal\n");
    EXPECT_TRUE(noTemporary());
    EXPECT_FALSE(fs::exists(snapshot));
  }
#endif
}

TEST_F(MessyExchange, ATerabyteRequestIsRejectedAndTheOneBehindItDelivered) {
  PosixHostFileSystem files;
  const std::string huge = writeRequest(files, requests, "/huge");
  // Extends the length without writing data, so on a file system with sparse files this takes
  // almost no space. 2^40 bytes is 16,384 times the 64 MiB limit.
  fs::resize_file(pathIn(requests, huge), std::uintmax_t{1} << 40);
  // An old modification time puts it ahead of the request written next, so the take has to get
  // past it to reach the other.
  setModified(pathIn(requests, huge), {1'600'000'000, 0});
  const std::string behind = writeRequest(files, requests, "/behind");
  const auto result = run(homeArgs({"take"}));
  // A rejected request is reported on standard error but does not make the take fail.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "rejected " + huge + ": larger than 64 MiB\n");
  ASSERT_EQ(linesOf(result.out).size(), 1u);
  EXPECT_EQ(destOf(result.out), "\\/behind");
  EXPECT_TRUE(fs::exists(pathIn(pathIn(exchange, kRejectedFolderName), huge)));
}

TEST_F(MessyExchange, CheckPublishAndDoctorGiveAReasonForATerabyteSnapshot) {
  fs::create_directories(exchange);
  writeFile(snapshot, "");
  fs::resize_file(snapshot, std::uintmax_t{1} << 40);
  // The three commands must give the same reason; each puts only its own words around it.
  const std::string reason = "no menu: " + snapshot + " is larger than 1 GiB";
  const auto check = run(homeArgs({"check"}));
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, reason + "\n");
  // The oversized snapshot is itself handed in as the document to publish, so this covers the
  // limit on input.
  const auto publish = run(homeArgs({"publish", snapshot}));
  EXPECT_EQ(publish.status, 1);
  EXPECT_EQ(publish.err, "not published: " + reason + "\n");
  const auto doctor = run(homeArgs({"doctor"}));
  EXPECT_EQ(doctor.status, 1);
  // Doctor reports on standard output among its other findings and adds more after the semicolon,
  // so the text is searched for and not compared whole.
  EXPECT_NE(doctor.out.find("fail: snapshot: " + reason + "; "), std::string::npos) << doctor.out;
}

// Whatever take and doctor are run, nothing in the folder a link leads to changes.
TEST_F(MessyExchange, FoldersThatAreLinksLeaveTheFolderOutsideAsItWas) {
  for (const std::string_view name : {kRequestsFolderName, kTakenFolderName, kRejectedFolderName}) {
    SCOPED_TRACE(std::string(name));
    fs::remove_all(firstFolderToExchange(home.path()));
    const TemporaryDirectory outside;
    PosixHostFileSystem files;
    // From here the outside folder is filled with things a take could act on: a request, an old
    // temporary file and a request one level down. Following the link would deliver, move or
    // remove some of them and so change the tree.
    writeRequest(files, outside.path().string(), "/outside");
    writeFileModified(outside.path() / ".0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json.part", "{",
                      {1'600'000'000, 0});
    fs::create_directories(outside.path() / "0123456789abcdef");
    writeRequest(files, (outside.path() / "0123456789abcdef").string(), "/outside/claim");
    const std::string before = treeOf(outside.path());

    // A request to deliver, and after it one to reject.
    setModified(pathIn(requests, writeRequest(files, requests, "/mine")), {1'600'000'000, 0});
    writeFileModified(pathIn(requests, "0B8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json"), "{", {1'600'000'001, 0});
    // Taken and Rejected may not exist yet, which remove_all accepts. For Requests this also
    // removes the two requests just written.
    fs::remove_all(pathIn(exchange, name));
    fs::create_directory_symlink(outside.path(), pathIn(exchange, name));

    const auto take = run(homeArgs({"take"}));
    EXPECT_EQ(take.status, 1);
    EXPECT_NE(take.err.find(pathIn(exchange, name) + ": it is a symbolic link"), std::string::npos)
        << take.err;
    // Rejected is needed only when the second, malformed request is reached, by which time the
    // first has been printed. A link at Requests or Taken stops the take before it prints
    // anything.
    EXPECT_EQ(linesOf(take.out).size(), name == kRejectedFolderName ? 1u : 0u) << take.out;
    const auto doctor = run(homeArgs({"doctor"}));
    EXPECT_EQ(doctor.status, 1);
    EXPECT_NE(doctor.out.find(pathIn(exchange, name) + " is a symbolic link"), std::string::npos)
        << doctor.out;
    EXPECT_EQ(treeOf(outside.path()), before);
  }
}

// A writer that swaps each request for a link to another file as soon as it
// is written, against a taker: no delivery carries that file's content.
TEST_F(MessyExchange, RequestsSwappedForLinksAreNeverDeliveredWithTheLinkTargetsContent) {
  constexpr int kRequests = 3000;
  const std::string target = (scratch.path() / "target.json").string();
  // A well-formed request with a dest of its own, so if a link were followed it would be delivered
  // as /target and be recognised.
  const std::string targetText = *writeMoveRequest({"ask", "/target", {"/secret"}});
  writeFile(target, targetText);
  const fs::path out = scratch.path() / "out";
  PosixHostFileSystem files;
  static_cast<void>(files.createFolderWithParents(requests));
  const pid_t watcher = spawnProgram(command(homeArgs({"take", "--watch"})), {.out = out.string()});
  std::set<std::string> names;
  for (int i = 0; i < kRequests; ++i) {
    // Without the extension's flush to disk, thousands of times over.
    const std::string name = *newRequestFileName(files);
    // Written under a temporary name and renamed, so the taker never finds a request under its
    // real name that is only half written.
    const std::string part = pathIn(requests, temporaryNameOf(name));
    writeFile(part, *writeMoveRequest({"ask", "/d", {"/s"}}));
    fs::rename(part, pathIn(requests, name));
    const std::string link = pathIn(requests, ".link");
    // symlink cannot replace an existing name, so the link is made aside and renamed over the
    // request in one step. If the taker has already claimed the request, the link simply arrives
    // as a new entry of the same name.
    fs::create_symlink(target, link);
    fs::rename(link, pathIn(requests, name));
    names.insert(name);
  }
  // Each name delivered, rejected, or (a link when it was listed, none of
  // the exchange's) left where it is.
  const auto accountedFor = [&] {
    std::set<std::string> seen;
    for (const auto& line : linesOf(fileContent(out).value_or(""))) seen.insert(line.substr(9, 41));
    std::error_code none;
    for (const auto& folder : {pathIn(exchange, kRejectedFolderName), requests}) {
      for (const auto& entry : fs::directory_iterator(folder, none))
        seen.insert(entry.path().filename().string());
    }
    return std::includes(seen.begin(), seen.end(), names.begin(), names.end());
  };
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (!accountedFor() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(accountedFor());
  kill(watcher, SIGTERM);
  EXPECT_EQ(exitWithin(watcher, std::chrono::seconds(30)), 0);
  for (const auto& line : linesOf(fileContent(out).value_or(""))) EXPECT_EQ(destOf(line), "\\/d") << line;
  std::error_code none;
  for (const auto& entry : fs::directory_iterator(pathIn(exchange, kRejectedFolderName), none)) {
    // Each regular file written was a valid request, so only links may end up here, and as links:
    // a copy of the target would be a regular file.
    EXPECT_TRUE(entry.is_symlink()) << entry.path();
  }
  EXPECT_EQ(fileContent(target), targetText);
}

// Modes of everything under the home, which starts empty.
std::map<std::string, unsigned> modesBelow(const fs::path& home) {
  std::map<std::string, unsigned> modes;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    struct stat status {};
    // lstat gives the mode of a link itself, and an entry that vanished since it was listed is
    // left out.
    if (lstat(entry.path().c_str(), &status) != 0) continue;
    // Drops the file type but keeps the setuid, setgid and sticky bits along with the permissions,
    // so a stray one of those fails the comparison too.
    modes[entry.path().lexically_relative(home).string()] = status.st_mode & 07777;
  }
  return modes;
}

TEST_F(MessyExchange, EverythingMadeInAndAboveTheExchangeDirectoryIsPrivateWhateverTheUmask) {
  const std::string document = (scratch.path() / "snapshot.json").string();
  writeFile(document,
            R"({"generated":"2025-03-14T09:26:53Z","roots":[{"name":"W","path":"/w","children":[]}]})");
  // Under 0 the umask takes nothing away, so only modes asked for explicitly come out private.
  // Under 022 a file asked for with 0666 would become 0644, still not 0600.
  for (const mode_t mask : {mode_t{0}, mode_t{022}}) {
    SCOPED_TRACE(mask);
    fs::remove_all(firstFolderToExchange(home.path()));
    // The umask belongs to the whole process and is inherited by the programs started below, so it
    // governs both them and the writes made here. It is put back before the modes are compared.
    const mode_t before = umask(mask);
    EXPECT_EQ(run(homeArgs({"publish", document})).status, 0);
    PosixHostFileSystem files;
    writeRequest(files, requests, "/d");
    writeFile(pathIn(requests, "0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json"), "{");
    fs::permissions(pathIn(requests, "0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json"), fs::perms(0600));
    const pid_t taker = spawnProgram(command(homeArgs({"take"})), {});
    EXPECT_EQ(exitStatusOf(taker), 0);
    // Cleared so that the watch has to make the folders by itself, with no publish before it.
    fs::remove_all(firstFolderToExchange(home.path()));
    const pid_t watcher = spawnProgram(command(homeArgs({"take", "--watch"})), {});
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!fs::exists(requests) && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(watcher, SIGTERM);
    EXPECT_EQ(exitStatusOf(watcher), 0);
    // The modes are read once, at the end, from the tree that the watcher began and that this
    // publish and the request after it filled in.
    EXPECT_EQ(run(homeArgs({"publish", document})).status, 0);
    writeRequest(files, requests, "/d");
    umask(before);
    for (const auto& [path, mode] : modesBelow(home.path())) {
      EXPECT_EQ(mode, fs::is_directory(home.path() / path) ? 0700u : 0600u) << path;
    }
  }
}

// Takers killed at random while requests keep coming: every request is
// printed, and one printed twice only when its first taker was killed
// between printing it and removing it.
TEST_F(MessyExchange, TakersKilledAtRandomLoseNothingAndRepeatOnlyWhatTheyCouldNotRemove) {
  constexpr int kRequests = 2000;
  PosixHostFileSystem files;
  static_cast<void>(files.createFolderWithParents(requests));
  std::set<std::string> written;
  // The one variable both threads use at the same time. The set of names belongs to the writer
  // alone until it is joined, so it needs no lock.
  std::atomic<bool> writing{true};
  std::thread writer([&] {
    for (int i = 0; i < kRequests; ++i)
      written.insert(writeRequest(files, requests, "/d" + std::to_string(i)));
    writing = false;
  });
  // Once killed is set the process has been reaped, so its pid may belong to another one and must
  // not be signalled again.
  struct Taker {
    pid_t pid;
    fs::path out;
    fs::path err;
    bool killed = false;
  };
  std::vector<Taker> takers;
  // The number of takers so far names the output files, so each taker has its own and what a
  // killed one printed is kept for the count at the end.
  const auto start = [&] {
    const fs::path out = scratch.path() / ("out" + std::to_string(takers.size()));
    const fs::path err = scratch.path() / ("err" + std::to_string(takers.size()));
    takers.push_back(
        {spawnProgram(command(homeArgs({"take", "--watch"})), {.out = out.string(), .err = err.string()}),
         out, err});
  };
  for (int i = 0; i < 3; ++i) start();
  // A fixed seed repeats the same pauses and picks, though the timing between processes still
  // varies from run to run.
  std::mt19937 random(15);
  while (writing) {
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 5000));
    std::vector<std::size_t> running;
    for (std::size_t i = 0; i < takers.size(); ++i) {
      if (!takers[i].killed) running.push_back(i);
    }
    // This refers into the vector, and start() may move its elements by adding one. The flag
    // therefore has to be set before start() is called. The list of running takers is never empty,
    // as each kill is followed by a new start.
    auto& victim = takers[running[random() % running.size()]];
    kill(victim.pid, SIGKILL);
    waitpid(victim.pid, nullptr, 0);
    victim.killed = true;
    start();
  }
  writer.join();
  for (auto& taker : takers) {
    if (taker.killed) continue;
    kill(taker.pid, SIGTERM);
    // One started just now may not have set its handler yet, and ends by
    // the signal itself, with nothing in hand.
    int status = 0;
    ASSERT_EQ(waitpid(taker.pid, &status, 0), taker.pid);
    EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
        << status << ": " << fileContent(taker.err).value_or("");
  }
  const fs::path lastErr = scratch.path() / "last-err";
  // Collects what the killed takers had claimed but not finished. It is never killed itself, so
  // its last line does not excuse a repeat.
  const pid_t last = spawnProgram(command(homeArgs({"take"})),
                                  {.out = (scratch.path() / "last").string(), .err = lastErr.string()});
  EXPECT_EQ(exitStatusOf(last), 0) << fileContent(lastErr).value_or("");
  takers.push_back({last, scratch.path() / "last", lastErr});

  std::map<std::string, int> printed;
  std::set<std::string> lastOfKilled;
  for (const auto& taker : takers) {
    const std::string text = fileContent(taker.out).value_or("");
    auto lines = linesOf(text);
    // A line cut off by the kill was not delivered.
    if (!text.empty() && !text.ends_with('\n')) lines.pop_back();
    for (const auto& line : lines) ++printed[line.substr(9, 41)];
    // A taker prints a request and then removes it, so the last whole line before the kill is the
    // only one whose request may still be there for another taker.
    if (taker.killed && !lines.empty()) lastOfKilled.insert(lines.back().substr(9, 41));
  }
  for (const auto& name : written) {
    EXPECT_GE(printed[name], 1) << "lost: " << name;
    if (printed[name] > 1) {
      EXPECT_TRUE(lastOfKilled.count(name)) << "printed twice: " << name;
    }
  }
  // The loop above adds an entry for any name it did not find, so a lost request shows there. This
  // comparison catches names printed that were never written.
  EXPECT_EQ(printed.size(), written.size());
  EXPECT_TRUE(fs::is_empty(requests));
}

TEST_F(MessyExchange, AnExchangeDirectoryThatCannotBeMadeIsReportedByItsFirstCause) {
  // A file where the folder above the exchange directory belongs.
  const fs::path exchangeFolder = fs::path(exchange).parent_path();
  // Stops two levels above the exchange folder, leaving the name in between free for the file.
  fs::create_directories(exchangeFolder.parent_path().parent_path());
  writeFile(exchangeFolder.parent_path(), "");
  // Not the folders that then cannot be made below it.
  const std::string cause = "cannot create " + exchangeFolder.string() + ": Not a directory";
  const std::string document = (scratch.path() / "snapshot.json").string();
  writeFile(document, R"({"generated":"2025-03-14T09:26:53Z","roots":[]})");
  const auto publish = run(homeArgs({"publish", document}));
  EXPECT_EQ(publish.status, 1);
  EXPECT_EQ(publish.err, "not published: " + cause + "\n");
  const auto watch = run(homeArgs({"take", "--watch"}));
  EXPECT_EQ(watch.status, 1);
  // The same cause as publish gives, without its prefix.
  EXPECT_EQ(watch.err, cause + "\n");
}

TEST_F(MessyExchange, PublishWritesNothingThroughAnExchangeDirectoryThatIsALink) {
  const TemporaryDirectory outside;
  const fs::path exchangeFolder = fs::path(exchange).parent_path();
  fs::create_directories(exchangeFolder.parent_path());
  // The link stands at the parent, so the exchange directory is reached through it although the
  // message names the exchange directory.
  fs::create_directory_symlink(outside.path(), exchangeFolder);
  const std::string document = (scratch.path() / "snapshot.json").string();
  writeFile(document, R"({"generated":"2025-03-14T09:26:53Z","roots":[]})");
  const auto publish = run(homeArgs({"publish", document}));
  EXPECT_EQ(publish.status, 1);
  EXPECT_EQ(publish.err, "not published: cannot use " + exchange + ": it is a symbolic link\n");
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

TEST_F(MessyExchange, AFailedStandardOutputIsSaidAndExitsOne) {
  if (kFullDevice == nullptr) GTEST_SKIP() << "no device here fails writes as a full disk does";
  const std::string document = (scratch.path() / "snapshot.json").string();
  writeFile(document,
            R"({"generated":"2025-03-14T09:26:53Z","roots":[{"name":"W","path":"/w","children":[]}]})");
  const std::string full = "cannot write to standard output: No space left on device\n";
  const auto publish = runWith(homeArgs({"publish", document}), {.out = kFullDevice});
  EXPECT_EQ(publish.status, 1);
  // The snapshot is in place before standard output is written, so the failed write cannot undo
  // it. The second line says so, and the comparison below confirms it.
  EXPECT_EQ(publish.err, full + "the snapshot is published all the same: " + snapshot + "\n");
  EXPECT_EQ(fileContent(snapshot), fileContent(document));
  // Check and doctor read the snapshot published above, so the output error is the only thing they
  // have to report.
  const auto check = runWith(homeArgs({"check"}), {.out = kFullDevice});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, full);
  const auto doctor = runWith(homeArgs({"doctor"}), {.out = kFullDevice});
  EXPECT_EQ(doctor.status, 1);
  EXPECT_EQ(doctor.err, full);
  PosixHostFileSystem files;
  writeRequest(files, requests, "/d");
  const auto take = runWith(homeArgs({"take"}), {.out = kFullDevice});
  EXPECT_EQ(take.status, 1);
  EXPECT_EQ(take.err, full);
}

}  // namespace
}  // namespace skiffwise
