/*
 * Pins down, word for word, what the doctor says about an exchange directory: the verdict, the
 * fault and the mend that goes with it. Tests build real folders under a temporary home, run the
 * checks over them and compare the printed lines. The checks go through a file system that can be
 * told to fail a call or to show an entry as another user's, for states that a test cannot easily
 * make on disk. Such a fault is set just before the run it is meant for, while a changed owner
 * stays for the rest of the test, so those cases come last. The final test runs the whole doctor
 * and looks at its exit status.
 */
#include "host/doctor/ExchangeChecks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <variant>

#include "exchange/ExchangeDirectory.h"
#include "host/HostPaths.h"
#include "host/doctor/Doctor.h"
#include "platform/testing/FaultInjectingFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/support/FirstFolderToExchange.h"
#include "tests/support/StubPrograms.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

// The checks get this as the present time, and the file times are set relative to it. Ages in the
// expected lines are therefore exact, whatever the real clock says.
constexpr FileTime kNow{1'800'000'000, 0};
// This name sorts before kLaterRequest. Where a line lists details for both, they are expected in
// that order, whichever file was made first.
constexpr const char* kRequest = "0D6B1A52-3C4E-4F5A-9B8C-7D6E5F4A3B2C.json";
constexpr const char* kLaterRequest = "F1E2D3C4-B5A6-4978-8695-A4B3C2D1E0F9.json";
// One root without children, hence "1 destinations, depth 1" in the expected verdicts.
constexpr const char* kSnapshot =
    R"({"generated":"2026-12-18T09:00:00Z","roots":[{"name":"Work","path":"/w","children":[]}]})";

// A negative argument gives a time ahead of now: secondsAgo(-60) is kNow plus 60 seconds.
FileTime secondsAgo(std::int64_t seconds) { return {kNow.seconds - seconds, 0}; }

// Each call of lines() or about() runs all the exchange checks again on what is on disk at that
// moment. A test can therefore change one thing, ask again and see the effect, but two questions
// in a row are two separate runs.
class ExchangeChecksTest : public ::testing::Test {
 protected:
  // Without the trailing "/".
  fs::path exchange() const { return fs::path(exchangeDirectoryPath(home_.path().string())).parent_path(); }

  // The lines of the checks, whole, each with its details.
  std::vector<std::string> lines() {
    std::vector<std::string> printed;
    // The checks hand over their lines one at a time. They are kept in that order, so comparing
    // the whole vector also fixes the order of the checks.
    checkExchange(exchangeDirectoryPath(home_.path().string()), files_, kNow,
                  [&](const CheckLine& line) { printed.push_back(formatCheckLine(line)); });
    return printed;
  }

  // The line of the check named what, whatever its verdict.
  std::string about(const std::string& what) {
    // The first ": " in a line ends its verdict, so the name has to start right there. In "ok:
    // unreadable requests: none" that is position 2, where ": requests: " does not match; asking
    // about "requests" thus does not give the line on unreadable ones.
    for (auto& printed : lines()) {
      if (printed.find(": " + what + ": ") == printed.find(": ")) return printed;
    }
    // An answer in words makes the comparison in the test fail with a message that tells which
    // check printed nothing.
    return "no line about " + what;
  }

  // Writes the file directly instead of going through the publisher, so the folder holds exactly
  // what the test put there. Calling it again restores the snapshot's content.
  void publish() const {
    fs::create_directories(exchange());
    writeFile(exchange() / kSnapshotFileName, kSnapshot);
  }

  // The form in which the lines print the directory. Tests that make a link, a FIFO or a file in
  // its place use exchange() instead, since a path ending in "/" can only name a folder.
  std::string directory() const { return exchange().string() + "/"; }

  TemporaryDirectory home_;
  // Passes calls on to the real file system except where a test sets a fault. It lives as long as
  // the test does, so a changed owner carries over from one run of the checks to the next.
  FaultInjectingFileSystem files_;
};

TEST_F(ExchangeChecksTest, AHealthyExchangeDirectoryPasses) {
  publish();
  // Taken and Rejected are left out on purpose: their absence is healthy, as the line on them
  // below says.
  fs::create_directories(exchange() / kRequestsFolderName);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "ok: exchange directory: " + directory() + "\n",
                         "ok: Requests folder: present\n",
                         "ok: Taken and Rejected folders: the user's own where present; skiffwise-host take "
                         "makes them when needed\n",
                         "ok: snapshot: menu: 1 destinations, depth 1, generated 2026-12-18T09:00:00Z\n",
                         "ok: requests: none waiting\n",
                         "ok: unreadable requests: none\n",
                         "ok: temporary files: none stale\n",
                         "ok: Taken folders: none whose taker died\n",
                     }));
}

// The kit's rule for a folder fit to work in, in the doctor's words; the
// folders in one that is unfit are not looked at.
TEST_F(ExchangeChecksTest, TheExchangeDirectoryIsARealFolder) {
  const std::string publishIt = "publish a snapshot with skiffwise-host publish, which makes it\n";
  // Expected wherever something unfit stands in the directory's place. A missing directory is
  // different: the folders in it simply do not exist yet, so that case expects "ok" for Requests.
  const std::string notLooked = "skip: Requests folder: the exchange directory cannot be used\n";
  const struct {
    const char* name;
    std::function<void(const fs::path&)> make;
    // What follows the directory's path in its line; requests below is the whole line on the
    // Requests folder.
    std::string line;
    std::string requests;
  } cases[] = {
      {"missing", [](const fs::path&) {}, "does not exist; " + publishIt,
       "ok: Requests folder: none yet; the extension makes it with the first request\n"},
      {"a file",
       [](const fs::path& at) {
         fs::create_directories(at.parent_path());
         writeFile(at, "");
       },
       "is a file, not a folder; remove it, then " + publishIt, notLooked},
      {"a FIFO",
       [](const fs::path& at) {
         fs::create_directories(at.parent_path());
         // A failed ASSERT leaves only this lambda, not the test. The loop then goes on to compare
         // lines for a FIFO that is not there, which fails as well.
         ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
       },
       "is neither file nor folder, not a folder; remove it, then " + publishIt, notLooked},
      {"a symbolic link",
       [](const fs::path& at) {
         // The link leads to a real folder that even holds Requests. If the checks followed it,
         // both lines would come out healthy.
         fs::create_directories(at.parent_path() / "elsewhere" / kRequestsFolderName);
         fs::create_directory_symlink("elsewhere", at);
       },
       "is a symbolic link, which the extension's sandbox does not follow; make it a folder of its own\n",
       notLooked},
      // Last: the file system shows the folder's inode as another user's from now on.
      {"another user's",
       [&](const fs::path& at) {
         // The folder has to exist before its owner can be changed, because the change sticks to
         // the inode and not to the path.
         fs::create_directories(at / kRequestsFolderName);
         files_.calls.belongToAnotherUser(at.string());
       },
       "belongs to another user; give it to the user (chown $USER \"" + exchange().string() +
           "\"), or remove it\n",
       notLooked},
  };
  for (const auto& kind : cases) {
    SCOPED_TRACE(kind.name);
    // Removing the parent clears the previous case completely, the folder "elsewhere" that the
    // link pointed to included.
    fs::remove_all(exchange().parent_path());
    kind.make(exchange());
    EXPECT_EQ(about("exchange directory"), "fail: exchange directory: " + directory() + " " + kind.line);
    EXPECT_EQ(about("Requests folder"), kind.requests);
  }
}

TEST_F(ExchangeChecksTest, TheUserMustReadAndWriteIt) {
  using Call = SystemCalls::Call;
  const std::string grant = "; give the user read and write access to it (chmod u+rwx)\n";
  publish();
  // The first open of a run is that of the exchange directory itself, so this fault is met there
  // and not at a folder inside it.
  files_.calls.fail(Call::openat, 1, EACCES);
  // The reason is the system's own text for the error, which differs between platforms; strerror
  // gives the same text here.
  EXPECT_EQ(about("exchange directory"),
            "fail: exchange directory: " + directory() + " cannot be read: " + std::strerror(EACCES) + grant);
  files_.calls.fail(Call::accessat, 1, EACCES);
  EXPECT_EQ(about("exchange directory"), "fail: exchange directory: " + directory() +
                                             " cannot be written: " + std::strerror(EACCES) + grant);
  // No mode mends a file system mounted read-only.
  files_.calls.fail(Call::accessat, 1, EROFS);
  // The same call fails as above, but with another error, and the mend has to change with it:
  // advice to run chmod would lead nowhere here.
  EXPECT_EQ(about("exchange directory"),
            "fail: exchange directory: " + directory() + " cannot be written: " + std::strerror(EROFS) +
                "; remount its file system read-write, which no chmod can do, or choose a home on another "
                "file system with --home DIR\n");
}

TEST_F(ExchangeChecksTest, LookingChangesNothing) {
  publish();
  const auto before = fs::last_write_time(exchange() / kSnapshotFileName);
  // A folder's time changes when an entry is made or removed in it. Comparing it catches even a
  // trial file that the checks had cleaned up again.
  const auto folderBefore = fs::last_write_time(exchange());
  (void)lines();
  EXPECT_EQ(fs::last_write_time(exchange()), folderBefore);
  // Exactly one name is left, so the checks did not make the missing Requests folder either.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(exchange())) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, std::set<std::string>{std::string(kSnapshotFileName)});
  EXPECT_EQ(fs::last_write_time(exchange() / kSnapshotFileName), before);
}

TEST_F(ExchangeChecksTest, RequestsIfPresentIsAFolder) {
  publish();
  EXPECT_EQ(about("Requests folder"),
            "ok: Requests folder: none yet; the extension makes it with the first request\n");
  // Anything but a folder under this name is a failure, while nothing at all, as just above, is
  // fine.
  writeFile(exchange() / kRequestsFolderName, "");
  EXPECT_EQ(about("Requests folder"), "fail: Requests folder: " + directory() +
                                          "Requests is a file, not a folder; remove it; the extension makes "
                                          "the folder with the next request\n");
}

TEST_F(ExchangeChecksTest, TheSnapshotGetsTheVerdictOfCheck) {
  const std::string again = "; publish the snapshot with skiffwise-host publish, which checks it first\n";
  const struct {
    const char* name;
    // Without a value no file is written, which is the missing snapshot.
    std::optional<std::string> document;
    // Only the start and the end are compared. What lies between is the verdict's own wording; the
    // end is the mend, and that depends on the fault. The damaged document has no roots either,
    // yet it gets the mend for a document that cannot be read, because its time with a fraction
    // already stops the reading.
    std::string start;
    std::string end;
  } cases[] = {
      {"whole", kSnapshot, "ok: snapshot: menu: 1 destinations, depth 1", "\n"},
      {"without roots", R"({"generated":"2026-12-18T09:00:00Z","roots":[]})",
       "fail: snapshot: no menu: ", "; publish a snapshot with at least one destination\n"},
      {"damaged", R"({"generated":"2026-12-18T09:00:00.5Z","roots":[]})", "fail: snapshot: no menu: ", again},
      {"missing", std::nullopt, "fail: snapshot: no menu: ", again},
  };
  for (const auto& snapshot : cases) {
    SCOPED_TRACE(snapshot.name);
    // Without this, the snapshot of the previous case would still be there when the missing one
    // has its turn.
    fs::remove_all(exchange().parent_path());
    fs::create_directories(exchange());
    if (snapshot.document) writeFile(exchange() / kSnapshotFileName, *snapshot.document);
    const auto verdict = about("snapshot");
    EXPECT_TRUE(verdict.starts_with(snapshot.start)) << verdict;
    EXPECT_TRUE(verdict.ends_with(snapshot.end)) << verdict;
  }
}

TEST_F(ExchangeChecksTest, WaitingRequestsAndTheirAge) {
  const std::string notTaking = "fail: requests: the host application is not taking requests: ";
  const std::string mend = "; start the host application, or take them with skiffwise-host take\n";
  const struct {
    // Age of the older of the two requests, in seconds. It is printed in one unit, rounded down:
    // 599 s is 9 min and 601 s is 10 min.
    std::int64_t oldest;
    std::string line;
  } cases[] = {
      {4, "ok: requests: 2 waiting, the oldest for 4 s\n"},
      {599, "ok: requests: 2 waiting, the oldest for 9 min\n"},
      {601, notTaking + "2 waiting, 1 of them longer than ten minutes, the oldest for 10 min" + mend},
      {std::int64_t{3} * 86400,
       notTaking + "2 waiting, 2 of them longer than ten minutes, the oldest for 3 d" + mend},
      // A clock set back is no age.
      {-60, "ok: requests: 2 waiting, the oldest for 0 s\n"},
  };
  publish();
  const auto requests = exchange() / kRequestsFolderName;
  fs::create_directories(requests);
  for (const auto& waiting : cases) {
    // Both names are written anew for each case, so there are two requests waiting every time and
    // only their ages change.
    writeFileModified(requests / kRequest, "{}", secondsAgo(waiting.oldest));
    // One second younger than the other, which tests the limit from both sides. With the oldest at
    // 601 s this one is at 600 s, exactly ten minutes and so not longer than that: 1 of the 2 is
    // counted. At three days both are.
    writeFileModified(requests / kLaterRequest, "{}", secondsAgo(waiting.oldest - 1));
    EXPECT_EQ(about("requests"), waiting.line);
  }
}

TEST_F(ExchangeChecksTest, LeftoversOfDeadWritersAndTakers) {
  publish();
  const auto requests = exchange() / kRequestsFolderName;
  fs::create_directories(requests);
  // A request that is still being written has a leading dot and ends in ".part"; it does not count
  // as a waiting one.
  const std::string stale = std::string(".") + kRequest + ".part";
  writeFileModified(requests / stale, "{", secondsAgo(std::int64_t{11} * 60));
  // At one minute old this may still be in the middle of its write, so the line below counts 1 and
  // not 2.
  writeFileModified(requests / (std::string(".") + kLaterRequest + ".part"), "{", secondsAgo(60));
  const auto taken = exchange() / kTakenFolderName;
  // Three claims for three fates: the first will hold a request and has no taker, the second holds
  // a request and is locked, the third stays empty.
  for (const char* claim : {"0123456789abcdef", "fedcba9876543210", "00000000ffffffff"})
    fs::create_directories(taken / claim);
  writeFile(taken / "0123456789abcdef" / kRequest, "{}");
  writeFile(taken / "fedcba9876543210" / kRequest, "{}");
  // A taker that is alive holds a lock on its claim. The variable keeps that lock until the end of
  // the test, so this claim is left out of the counts below although a request lies in it.
  auto live = std::get<std::unique_ptr<Folder>>(files_.openFolder((taken / "fedcba9876543210").string()))
                  ->lockExclusively();
  // Without the lock the claim would pass for a dead taker's and the counts below would mean
  // nothing.
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<FileLock>>(live));

  EXPECT_EQ(about("temporary files"),
            "fail: temporary files: 1 older than ten minutes or dated more than five minutes ahead, left by "
            "cut-off writes in Requests; skiffwise-host take removes them, as every host application "
            "should\n    Requests/" +
                stale + ": 11 min old, 1 bytes\n");
  // Only the first claim is named. The empty one has lost its taker too, but no request is stuck
  // in it.
  EXPECT_EQ(
      about("Taken folders"),
      "fail: Taken folders: 1 whose taker died hold requests that nobody takes; start the host application, "
      "or skiffwise-host take, which takes them over\n    0123456789abcdef\n");
  // What every killed idle taker leaves: no failure.
  fs::remove(taken / "0123456789abcdef" / kRequest);
  // With its request gone, the first claim is as empty as the third, which makes 2. The locked one
  // still does not count.
  EXPECT_EQ(about("Taken folders"),
            "ok: Taken folders: 2 whose taker died, empty; the next taker removes them\n");
  // Takers pass over an entry named like a claim that is no folder of the
  // user's; the doctor names it, and it fails nothing.
  fs::create_directory_symlink(requests, taken / "1111111111111111");
  // The link has a claim's name and leads to a real folder, yet the number of dead takers stays at
  // 2: it is reported for itself and not followed.
  EXPECT_EQ(about("Taken folders"),
            "ok: Taken folders: 2 whose taker died, empty; the next taker removes them; 1 named like a claim "
            "but no taker's folder, which takers pass over\n    " +
                (taken / "1111111111111111").string() + ": it is a symbolic link\n");
}

// A killed publish's temporary file is named as the others are, one dated
// ahead of now too.
TEST_F(ExchangeChecksTest, TemporariesOfKilledPublishesWithTheirAgeAndSize) {
  publish();
  const auto requests = exchange() / kRequestsFolderName;
  fs::create_directories(requests);
  const std::string old = ".menu-snapshot.json.0123456789abcdef.part";
  const std::string ahead = ".menu-snapshot.json.fedcba9876543210.part";
  // 3 shifted left by 20 bits is 3145728 bytes, printed as 3 MiB.
  writeFileModified(exchange() / old, std::string(std::size_t{3} << 20, ' '), secondsAgo(86400));
  writeFileModified(exchange() / ahead, "{}", secondsAgo(-2 * 3600));
  // One minute ahead is within the five that are allowed for clocks that disagree, so the line
  // counts 2 files and not 3.
  writeFileModified(exchange() / ".menu-snapshot.json.00000000ffffffff.part", "{", secondsAgo(-60));
  const std::string found =
      "fail: temporary files: 2 older than ten minutes or dated more than five minutes ahead, left by ";
  EXPECT_EQ(about("temporary files"),
            found + "killed publishes; the next skiffwise-host publish removes them\n    " + old +
                ": 1 d old, 3 MiB\n    " + ahead + ": dated 2 h ahead, 2 bytes\n");

  // Two leftovers in Requests on top of those of the publishes: one too old, one dated an hour
  // ahead.
  const std::string cutOff = std::string(".") + kRequest + ".part";
  const std::string cutOffAhead = std::string(".") + kLaterRequest + ".part";
  writeFileModified(requests / cutOff, "{", secondsAgo(std::int64_t{11} * 60));
  writeFileModified(requests / cutOffAhead, "{}", secondsAgo(-3600));
  // Now 4, from two sources. Those in Requests come first and carry the folder's name, and the
  // mend names a command for each source, because neither one clears away both.
  EXPECT_EQ(
      about("temporary files"),
      "fail: temporary files: 4 older than ten minutes or dated more than five minutes ahead, left by "
      "cut-off writes in Requests and killed publishes; skiffwise-host take removes those in Requests, "
      "as every host application should, and the next skiffwise-host publish the others\n    Requests/" +
          cutOff + ": 11 min old, 1 bytes\n    Requests/" + cutOffAhead + ": dated 1 h ahead, 2 bytes\n    " +
          old + ": 1 d old, 3 MiB\n    " + ahead + ": dated 2 h ahead, 2 bytes\n");
}

// Entries under request names that no host can take are counted, each
// with what it is.
TEST_F(ExchangeChecksTest, EntriesUnderRequestNamesThatAreNoFilesOfTheUsers) {
  publish();
  const auto requests = exchange() / kRequestsFolderName;
  fs::create_directories(requests);
  // An ordinary request of the user's, which must stay out of the count throughout.
  writeFile(requests / kRequest, "{}");
  EXPECT_EQ(about("unreadable requests"), "ok: unreadable requests: none\n");
  fs::create_directory(requests / kLaterRequest);
  // The link leads to a request that can be read, and it is still counted: what matters is the
  // entry itself, not what it points to.
  fs::create_symlink(requests / kRequest, requests / "00000000-0000-4000-8000-000000000000.json");
  ASSERT_EQ(mkfifo((requests / "11111111-1111-4111-8111-111111111111.json").c_str(), 0600), 0);
  writeFile(requests / "22222222-2222-4222-8222-222222222222.json", "{}");
  // Giving a file away for real takes privileges that a test run normally lacks, so only the file
  // system's answer is changed.
  files_.calls.belongToAnotherUser((requests / "22222222-2222-4222-8222-222222222222.json").string());
  // Also a folder, but not under a request's name, so the count is 4 and not 5.
  fs::create_directory(requests / "not-a-request.json");
  // The details are in the order of the names, not in the order of making: the folder was made
  // first and comes last, as F sorts after the digits.
  EXPECT_EQ(about("unreadable requests"),
            "fail: unreadable requests: 4 in Requests under request names are not files of the user's, which "
            "no host can take; remove them, or run skiffwise-host take, which moves them into Rejected\n"
            "    00000000-0000-4000-8000-000000000000.json: a symbolic link\n"
            "    11111111-1111-4111-8111-111111111111.json: neither file nor folder\n"
            "    22222222-2222-4222-8222-222222222222.json: a file of another user's\n"
            "    " +
                std::string(kLaterRequest) + ": a folder\n");
}

// Each fault with the mend that fits it.
TEST_F(ExchangeChecksTest, TheMendFitsTheFault) {
  // A healthy folder outside the home for the links to point to, so that the link itself is the
  // only fault.
  TemporaryDirectory outside;
  const auto requests = [&] { return exchange() / kRequestsFolderName; };
  const auto taken = [&] { return exchange() / kTakenFolderName; };
  const auto snapshot = [&] { return exchange() / kSnapshotFileName; };
  const struct {
    const char* what;
    // Spoils one thing in a directory that is healthy until then; the loop restores that state
    // before each case.
    std::function<void()> make;
    // The whole expected line, which also serves as the trace, since several cases share the same
    // check.
    std::function<std::string()> line;
  } cases[] = {
      {"Requests folder", [&] { writeFile(requests(), ""); },
       [&] {
         return "fail: Requests folder: " + requests().string() +
                " is a file, not a folder; remove it; the extension makes the folder with the next request\n";
       }},
      {"Requests folder", [&] { fs::create_directory_symlink(outside.path(), requests()); },
       [&] {
         return "fail: Requests folder: " + requests().string() +
                " is a symbolic link, which is never followed there; remove the link; the extension makes "
                "the folder with the next request\n";
       }},
      {"Requests folder",
       [&] {
         fs::create_directory(requests());
         // The mode is set in a step of its own because the process's umask would take bits away
         // from one given while making the folder.
         fs::permissions(requests(), fs::perms(0777));
       },
       [&] {
         return "fail: Requests folder: " + requests().string() +
                " can be written by other users (mode 0777); take the other users' write access away (chmod "
                "go-w \"" +
                requests().string() + "\")\n";
       }},
      {"exchange directory", [&] { fs::permissions(exchange(), fs::perms(0770)); },
       [&] {
         // Write access for the group is enough to fail, even though 0770 gives nothing to
         // everyone else. The chmod in the mend turns it into 0750.
         return "fail: exchange directory: " + directory() +
                " can be written by other users (mode 0770); take the other users' write access away (chmod "
                "go-w \"" +
                exchange().string() + "\")\n";
       }},
      {"Taken and Rejected folders", [&] { writeFile(taken(), ""); },
       [&] {
         return "fail: Taken and Rejected folders: " + taken().string() +
                " is a file, not a folder; remove it; skiffwise-host take makes the folder again\n";
       }},
      {"Taken and Rejected folders",
       [&] { fs::create_directory_symlink(outside.path(), exchange() / kRejectedFolderName); },
       [&] {
         return "fail: Taken and Rejected folders: " + (exchange() / kRejectedFolderName).string() +
                " is a symbolic link, which is never followed there; remove the link; skiffwise-host take "
                "makes the folder again\n";
       }},
      {"snapshot",
       [&] {
         // The file has to go first, as a folder cannot be made under a name that is taken.
         fs::remove(snapshot());
         fs::create_directory(snapshot());
       },
       [&] {
         return "fail: snapshot: no menu: cannot read " + snapshot().string() +
                ": not a regular file; remove the folder " + snapshot().string() +
                ", then publish the snapshot with skiffwise-host publish\n";
       }},
      {"snapshot", [&] { fs::resize_file(snapshot(), std::uintmax_t{1} << 40); },
       [&] {
         return "fail: snapshot: no menu: " + snapshot().string() +
                " is larger than 1 GiB; publish a snapshot of at most 1 GiB with skiffwise-host publish\n";
       }},
      // Last: the file system shows the folder's inode as another user's from now on.
      {"Requests folder",
       [&] {
         fs::create_directory(requests());
         files_.calls.belongToAnotherUser(requests().string());
       },
       [&] {
         return "fail: Requests folder: " + requests().string() +
                " belongs to another user; give it to the user (chown $USER \"" + requests().string() +
                "\"), or remove it\n";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line());
    fs::remove_all(firstFolderToExchange(home_.path()));
    publish();
    // Under a loose umask the new folder could be writable for the group and fail for that alone.
    // This must come before the case's own step, since one of the cases sets a mode of its own
    // here.
    fs::permissions(exchange(), fs::perms(0700));
    c.make();
    EXPECT_EQ(about(c.what), c.line());
  }
}

TEST_F(ExchangeChecksTest, ElsewhereTheMacChecksAreSkipped) {
  publish();
  // No macOS tool and no host application, as off a Mac.
  const TemporaryDirectory elsewhere;
  // Leaves no pluginkit or log to be found, so the test gives the same lines on a Mac that has
  // both.
  const StubsAlone noTools(elsewhere.path());
  DoctorSetup setup;
  setup.exchangeDirectory = directory();
  setup.now = kNow;
  // This folder is never made. Naming it keeps the checks away from the applications that are
  // really installed on the machine.
  setup.mac.applicationsFolders = {(elsewhere.path() / "Applications").string()};
  PosixProgramRunner runner;
  std::ostringstream out;
  // Skipped checks are no failures: three of them below still give the status for nothing found.
  EXPECT_EQ(runDoctorChecks(setup, files_, runner, out), kDoctorFoundNothing);
  // The lines on the exchange directory come first and end with the Taken folders; the checks for
  // the Mac follow. Only this seam and what comes after it are compared here.
  EXPECT_TRUE(
      out.str().ends_with("ok: Taken folders: none whose taker died\n"
                          "skip: extension bundle: no application in " +
                          setup.mac.applicationsFolders.front() +
                          " holds Contents/PlugIns/SkiffwiseSync.appex\n"
                          "skip: registration: pluginkit not installed\n"
                          "skip: rejections: log not installed\n"))
      << out.str();
  fs::remove(exchange() / kSnapshotFileName);
  // The same setup with the snapshot gone: one failed line among skipped and healthy ones is
  // enough to change the status. The lines are added to those of the first run in out, so only the
  // status is looked at.
  EXPECT_EQ(runDoctorChecks(setup, files_, runner, out), kDoctorFoundFailures);
}

}  // namespace
}  // namespace skiffwise
