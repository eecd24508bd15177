/*
 * Tests how an exchange directory is scanned for waiting requests, stale temporaries and claims
 * whose taker has gone. Each test lays out real files in a temporary directory, scans with a fixed
 * time, and compares the lists or the fault that come back. Some tests scan the requests folder
 * alone, others the whole exchange, which adds the claim folders and their locks. Failing system
 * calls and foreign owners come from a fault-injecting file system, since a test cannot readily
 * produce them on a real disk.
 */
#include "host/RequestsScan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "host/HostPaths.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/testing/FaultInjectingFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;
using Call = SystemCalls::Call;

// Passed to the scans in place of the clock, so that ages such as 601 seconds come out exact
// however long a test runs.
constexpr FileTime kNow{1'800'000'000, 500};
// Keeps the nanoseconds of kNow, so the age is a whole number of seconds: secondsBefore(601) is
// exactly 601 s old, not a fraction more or less.
constexpr FileTime secondsBefore(std::int64_t seconds) { return {kNow.seconds - seconds, kNow.nanoseconds}; }

// The first characters 0, 1 and 2 make kA, kB and kC sort in that order, which the expected lists
// rely on.
const std::string kA = "0A8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json";
const std::string kB = "1B8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json";
const std::string kC = "2C8E2F1C-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json";

// Names of claim folders, as takers make them.
const std::string kAlive = "0123456789abcdef";
// Nothing in the name marks it as dead: a test makes a claim alive only by holding the lock on its
// folder.
const std::string kDead = "fedcba9876543210";

// A fault is recorded as a test failure and gives null. Callers use the result directly, so pass
// only a path that is expected to open.
std::unique_ptr<Folder> opened(HostFileSystem& through, const std::string& path) {
  auto folder = through.openFolder(path);
  if (auto* fault = std::get_if<FileFault>(&folder)) {
    ADD_FAILURE() << fault->reason;
    return nullptr;
  }
  return std::get<std::unique_ptr<Folder>>(std::move(folder));
}

class RequestsScanTest : public testing::Test {
 protected:
  RequestsScanTest() {
    fs::create_directories(requests);
    fs::create_directories(taken);
  }

  // After a fault this returns an empty scan so that the test can run on; the recorded failure
  // still fails it, even where an empty list is what the test expects.
  RequestsFolderScan scanned() {
    auto scan = scanRequestsFolder(*opened(files, requests), requests, kNow);
    if (auto* fault = std::get_if<FileFault>(&scan)) ADD_FAILURE() << fault->reason;
    return std::get_if<RequestsFolderScan>(&scan) ? std::get<RequestsFolderScan>(std::move(scan))
                                                  : RequestsFolderScan{};
  }

  // The order of these members matters: each path is built from one declared above it, and all are
  // set before the constructor body creates the folders.
  TemporaryDirectory home;
  const std::string exchange = exchangeDirectoryPath(home.path().string());
  const std::string requests = pathIn(exchange, kRequestsFolderName);
  const std::string taken = pathIn(exchange, kTakenFolderName);
  PosixHostFileSystem files;
};

// Files are written in neither the expected order nor its reverse, so the result must come from
// sorting. The name starting with 3 sorts last but comes first, being one nanosecond older than kA
// and kB; those two tie on time and fall back to the name.
TEST_F(RequestsScanTest, WaitingRequestsComeOldestFirstThenByName) {
  writeFileModified(pathIn(requests, kC), "{}", secondsBefore(30));
  writeFileModified(pathIn(requests, kB), "{}", {kNow.seconds - 60, 2});
  writeFileModified(pathIn(requests, kA), "{}", {kNow.seconds - 60, 2});
  writeFileModified(pathIn(requests, std::string("3").append(kA, 1)), "{}", {kNow.seconds - 60, 1});
  const auto scan = scanned();
  EXPECT_EQ(scan.waiting,
            (std::vector<WaitingRequest>{{{kNow.seconds - 60, 1}, std::string("3").append(kA, 1)},
                                         {{kNow.seconds - 60, 2}, kA},
                                         {{kNow.seconds - 60, 2}, kB},
                                         {secondsBefore(30), kC}}));
}

// The limit is 600 seconds, tested from both sides: 601 is stale and 599 is not. Exactly 600 is
// left open here.
TEST_F(RequestsScanTest, OnlyTemporariesOlderThanTenMinutesAreStaleAndOtherFilesCountForNothing) {
  const std::string oldTemporary = "." + kA + ".part";
  writeFileModified(pathIn(requests, oldTemporary), "{", secondsBefore(601));
  writeFileModified(pathIn(requests, "." + kB + ".part"), "{", secondsBefore(599));
  // Near misses of the two accepted name forms, and a link under a proper temporary name. kC has
  // 41 characters, so taking 40 drops the final n and leaves a name ending in .jso.part.
  const struct {
    std::string name;
    const char* kind;
  } unrelated[] = {
      {"notes.txt", "file"},
      {"0a8e2f1c-3b4d-4e5f-8a6b-7c8d9e0f1a2b.json", "file"},  // lower case
      {kA + ".part", "file"},                                 // not hidden
      {".menu-snapshot.json.0123456789abcdef.part", "file"},
      {std::string(".").append(kC, 0, 40).append(".part"), "file"},
      {"." + kC + ".part", "link"},
  };
  for (const auto& u : unrelated) {
    const fs::path path = pathIn(requests, u.name);
    // An hour is well past the limit, so these files can be left out only because of their names.
    if (std::string_view(u.kind) == "file") writeFileModified(path, "{}", secondsBefore(3600));
    if (std::string_view(u.kind) == "folder") fs::create_directory(path);
    // The target exists and is stale, so a scan that followed the link would wrongly report a
    // second temporary.
    if (std::string_view(u.kind) == "link") fs::create_symlink(pathIn(requests, oldTemporary), path);
  }
  const auto scan = scanned();
  EXPECT_TRUE(scan.waiting.empty());
  EXPECT_EQ(scan.staleTemporaries, std::vector<std::string>{oldTemporary});
}

// Under a request name, whatever is there waits, with its kind as listed,
// so that the taker keeps it aside rather than passing it over for good.
TEST_F(RequestsScanTest, AnEntryOfAnyKindUnderARequestNameWaitsWithItsKind) {
  fs::create_directory(pathIn(requests, kA));
  // The target does not exist, so the kind can only come from looking at the link itself.
  fs::create_symlink("/nowhere", pathIn(requests, kB));
  // Opening a fifo for reading blocks until a writer comes, so a scan that opened its entries in
  // the plain way would hang here.
  ASSERT_EQ(mkfifo(pathIn(requests, kC).c_str(), 0600), 0);
  std::vector<std::pair<std::string, FileKind>> found;
  // Binding the loop to a member of the temporary result keeps the whole result alive until the
  // loop ends.
  for (const auto& waiting : scanned().waiting) found.emplace_back(waiting.name, waiting.kind);
  EXPECT_EQ(found, (std::vector<std::pair<std::string, FileKind>>{
                       {kA, FileKind::folder}, {kB, FileKind::symbolicLink}, {kC, FileKind::other}}));
  EXPECT_EQ(scanned().waiting.back().special, SpecialFile::fifo);
}

TEST_F(RequestsScanTest, AMissingFolderHoldsNothingAndOneThatCannotBeReadIsAFault) {
  fs::remove_all(exchange);
  auto missing = scanRequests(files, exchange, kNow);
  ASSERT_TRUE(std::holds_alternative<RequestsScan>(missing));
  EXPECT_TRUE(std::get<RequestsScan>(missing).requests.waiting.empty());
  EXPECT_TRUE(std::get<RequestsScan>(missing).abandonedClaims.empty());

  // The exchange directory now exists, but a plain file stands where the requests folder belongs.
  // That must be a fault, since an empty result would hide the trouble.
  fs::create_directories(exchange);
  writeFile(requests, "not a folder");
  const auto notFolder = scanRequests(files, exchange, kNow);
  ASSERT_TRUE(std::holds_alternative<FileFault>(notFolder));
  EXPECT_EQ(std::get<FileFault>(notFolder).reason, "cannot read " + requests + ": it is not a folder");
}

TEST_F(RequestsScanTest, FaultsOfTheSystemCallsReachTheCaller) {
  // Gives the scan an entry to look at, without which the fstatat cases would have nothing to fail
  // on.
  writeFile(pathIn(requests, kA), "{}");
  const struct {
    Call call;
    int error;
    bool fault;
  } cases[] = {
      {Call::openat, EACCES, true},
      {Call::fstatat, EIO, true},
      // Claimed by another taker between the listing and the look.
      {Call::fstatat, ENOENT, false},
  };
  for (const auto& c : cases) {
    FaultInjectingFileSystem faulty;
    const auto folder = opened(faulty, requests);
    // Set only after the folder is open, so that the failure falls in the scan and not in opening
    // the folder. A new file system for each case keeps one failure from carrying over to the
    // next.
    faulty.calls.fail(c.call, 1, c.error);
    const auto scan = scanRequestsFolder(*folder, requests, kNow);
    ASSERT_EQ(std::holds_alternative<FileFault>(scan), c.fault) << static_cast<int>(c.call);
    if (c.fault) {
      EXPECT_EQ(std::get<FileFault>(scan).error, c.error);
    } else {
      // The file is still on disk, so an empty list shows that an entry whose look gives ENOENT is
      // dropped without ending the scan.
      EXPECT_TRUE(std::get<RequestsFolderScan>(scan).waiting.empty());
    }
  }
}

// Relies on locks that conflict between two openings within one process. Locks owned by the
// process as a whole, such as those of fcntl, would let the scan take the lock on kAlive too.
TEST_F(RequestsScanTest, AClaimIsAbandonedExactlyWhenItsLockCanBeGot) {
  for (const auto& name : {kAlive, kDead, std::string("not-a-claim")})
    fs::create_directory(pathIn(taken, name));
  writeFile(pathIn(taken, "a file"), "");
  // The folder object goes at the end of this statement, but the lock must last: held stays in
  // scope to the end of the test, or kAlive would count as abandoned.
  auto held = opened(files, pathIn(taken, kAlive))->lockExclusively();
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<FileLock>>(held));

  const auto scan = scanRequests(files, exchange, kNow);
  ASSERT_TRUE(std::holds_alternative<RequestsScan>(scan));
  // Empty, so only for the next taker to remove.
  EXPECT_EQ(std::get<RequestsScan>(scan).emptyAbandonedClaims, std::vector<std::string>{kDead});
  // One request inside moves kDead from the empty claims to the abandoned ones. Finding it again
  // also shows that the first scan did not keep its lock.
  writeFile(pathIn(taken, kDead + "/" + kA), "{}");
  EXPECT_EQ(std::get<RequestsScan>(scanRequests(files, exchange, kNow)).abandonedClaims,
            std::vector<std::string>{kDead});

  // The scan let its lock go again; lockAbandonedClaims keeps it.
  auto claims = lockAbandonedClaims(*opened(files, taken), taken);
  ASSERT_TRUE(std::holds_alternative<AbandonedClaims>(claims));
  ASSERT_EQ(std::get<AbandonedClaims>(claims).claims.size(), 1u);
  const auto again = opened(files, pathIn(taken, kDead))->lockExclusively();
  ASSERT_TRUE(std::holds_alternative<FileFault>(again));
  EXPECT_EQ(std::get<FileFault>(again).error, EWOULDBLOCK);
}

// Nothing below a folder that is a link or another user's is looked at,
// let alone locked, moved or removed; one named like a claim is a stray,
// which stops nothing.
TEST_F(RequestsScanTest, FoldersThatAreLinksOrAnotherUsersAreRefused) {
  // A real folder as the target, so that following a link would succeed and only a check of the
  // link itself can refuse it.
  TemporaryDirectory outside;
  const struct {
    const char* name;
    std::string folder;
    bool link;
    std::string reason;
  } cases[] = {
      {"Requests a link", requests, true, "cannot read " + requests + ": it is a symbolic link"},
      {"Taken a link", taken, true, "cannot read " + taken + ": it is a symbolic link"},
      {"a claim a link", pathIn(taken, kDead), true, pathIn(taken, kDead) + ": it is a symbolic link"},
      {"Requests another user's", requests, false,
       "cannot read " + requests + ": it belongs to another user"},
      {"Taken another user's", taken, false, "cannot read " + taken + ": it belongs to another user"},
      {"a claim another user's", pathIn(taken, kDead), false,
       pathIn(taken, kDead) + ": it belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left behind. remove_all deletes a link itself and not its
    // target, so the outside folder survives for the next case.
    fs::remove_all(exchange);
    fs::create_directories(requests);
    fs::create_directories(taken);
    FaultInjectingFileSystem faulty;
    if (c.link) {
      // Requests and Taken were just created and must make way for the link; for the claim, which
      // does not exist yet, this does nothing.
      fs::remove_all(c.folder);
      fs::create_directory_symlink(outside.path(), c.folder);
    } else {
      fs::create_directories(c.folder);
      faulty.calls.belongToAnotherUser(c.folder);
    }
    const auto scan = scanRequests(faulty, exchange, kNow);
    // Only the two claim cases may end here. If a bad Requests or Taken folder were scanned after
    // all, there would be no stray claim and the size check would fail.
    if (const auto* found = std::get_if<RequestsScan>(&scan)) {
      ASSERT_EQ(found->strayClaims.size(), 1u);
      EXPECT_EQ(found->strayClaims[0].reason, c.reason);
      EXPECT_EQ(found->strayClaims[0].found,
                c.link ? FileFault::Found::symbolicLink : FileFault::Found::otherOwner);
      EXPECT_TRUE(found->abandonedClaims.empty() && found->emptyAbandonedClaims.empty());
      continue;
    }
    // Reached only when the scan gave a fault, which is right for Requests and Taken but not for a
    // single claim.
    EXPECT_FALSE(c.folder == pathIn(taken, kDead)) << "a stray claim stopped the scan";
    EXPECT_EQ(std::get<FileFault>(scan).reason, c.reason);
    EXPECT_EQ(std::get<FileFault>(scan).found,
              c.link ? FileFault::Found::symbolicLink : FileFault::Found::otherOwner);
  }
}

}  // namespace
}  // namespace skiffwise
