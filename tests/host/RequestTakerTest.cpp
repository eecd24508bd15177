#include "host/RequestTaker.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "exchange/FileSizeBounds.h"
#include "host/HostPaths.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/testing/FaultInjectingFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/support/FileContent.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;
using Call = SystemCalls::Call;

constexpr FileTime kNow{1'800'000'000, 0};

std::string requestName(int n) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", n);
  return std::string(digits) + "-3B4D-4E5F-8A6B-7C8D9E0F1A2B.json";
}

std::string requestText(const std::string& dest) {
  return R"({"op":"ask","dest":")" + dest + R"(","sources":["\/s"]})";
}

// What the taker gave, one word a call: the request's dest, "rejected
// <name>: <reason>", "none" or "fault <reason>".
std::string described(const NextRequest& next) {
  if (const auto* taken = std::get_if<TakenRequest>(&next)) return taken->request.dest;
  if (const auto* rejected = std::get_if<RejectedRequest>(&next))
    return "rejected " + rejected->name + ": " + rejected->reason;
  if (std::holds_alternative<NoRequest>(next)) return "none";
  if (const auto* stray = std::get_if<StrayClaim>(&next)) return "stray " + stray->reason;
  return "fault " + std::get<FileFault>(next).reason;
}

class RequestTakerTest : public testing::Test {
 protected:
  RequestTakerTest() { fs::create_directories(requests); }

  void queue(int n, const std::string& text, FileTime modified) {
    writeFileModified(pathIn(requests, requestName(n)), text, modified);
  }

  // Takes until none is left, marking each taken request done.
  std::vector<std::string> takeAll(RequestTaker& taker) {
    std::vector<std::string> seen;
    while (true) {
      auto next = taker.next(kNow);
      seen.push_back(described(next));
      if (const auto* request = std::get_if<TakenRequest>(&next)) {
        if (const auto fault = taker.done(*request)) ADD_FAILURE() << fault->reason;
      }
      if (std::holds_alternative<NoRequest>(next) || std::holds_alternative<FileFault>(next)) break;
    }
    return seen;
  }

  // An exclusive lock on the folder, as another taker takes it.
  std::variant<std::unique_ptr<FileLock>, FileFault> lockOf(const std::string& folder) {
    auto opened = files.openFolder(folder);
    if (auto* fault = std::get_if<FileFault>(&opened)) return std::move(*fault);
    return std::get<std::unique_ptr<Folder>>(opened)->lockExclusively();
  }

  std::vector<std::string> namesIn(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code missing;
    for (const auto& entry : fs::directory_iterator(folder, missing))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TemporaryDirectory home;
  const std::string exchange = exchangeDirectoryPath(home.path().string());
  const std::string requests = pathIn(exchange, kRequestsFolderName);
  const std::string taken = pathIn(exchange, kTakenFolderName);
  const std::string rejected = pathIn(exchange, kRejectedFolderName);
  PosixHostFileSystem files;
};

TEST_F(RequestTakerTest, TakesOldestFirstThenByNameAndRemovesOnlyWhatIsDone) {
  queue(3, requestText("third"), {kNow.seconds - 10, 5});
  queue(2, requestText("second"), {kNow.seconds - 10, 5});
  queue(1, requestText("first"), {kNow.seconds - 10, 4});
  queue(0, requestText("fourth"), {kNow.seconds - 9, 0});
  {
    RequestTaker taker(files, files, exchange);
    EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"first", "second", "third", "fourth", "none"}));
    EXPECT_EQ(namesIn(requests), std::vector<std::string>{});
  }
  // Nothing of the taker's is left.
  EXPECT_EQ(namesIn(taken), std::vector<std::string>{});
}

TEST_F(RequestTakerTest, ARequestNotDoneIsDeliveredAgainByTheNextTaker) {
  queue(1, requestText("first"), {kNow.seconds - 10, 0});
  queue(2, requestText("second"), {kNow.seconds - 5, 0});
  {
    RequestTaker dying(files, files, exchange);
    const auto next = dying.next(kNow);
    ASSERT_EQ(described(next), "first");
    // Claimed: out of Requests, and held.
    EXPECT_EQ(namesIn(requests), std::vector<std::string>{requestName(2)});
    const auto own = namesIn(taken);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(std::get<FileFault>(lockOf(pathIn(taken, own[0]))).error, EWOULDBLOCK);
  }
  RequestTaker next(files, files, exchange);
  EXPECT_EQ(takeAll(next), (std::vector<std::string>{"first", "second", "none"}));
}

TEST_F(RequestTakerTest, TakesOverTheClaimsOfDeadTakersFirstAndLeavesLiveOnesAlone) {
  const std::string dead = "fedcba9876543210";
  const std::string alive = "0123456789abcdef";
  // Not named as a taker names its folder: none of the exchange's.
  const std::string other = "0123456789ABCDEF";
  for (const auto& folder : {dead, alive, other, std::string("empty0123456789a")})
    fs::create_directories(pathIn(taken, folder));
  fs::create_directories(pathIn(taken, "0000000000000000"));
  writeFileModified(pathIn(taken, dead + "/" + requestName(8)), requestText("dead, later"),
                    {kNow.seconds - 50, 0});
  writeFileModified(pathIn(taken, dead + "/" + requestName(9)), requestText("dead, earlier"),
                    {kNow.seconds - 60, 0});
  writeFile(pathIn(taken, alive + "/" + requestName(7)), requestText("alive"));
  writeFile(pathIn(taken, other + "/" + requestName(6)), requestText("other"));
  queue(1, requestText("waiting"), {kNow.seconds - 100, 0});
  const auto held = lockOf(pathIn(taken, alive));
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<FileLock>>(held));

  RequestTaker taker(files, files, exchange);
  EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"dead, earlier", "dead, later", "waiting", "none"}));
  EXPECT_FALSE(fs::exists(pathIn(taken, dead)));
  // A dead taker's empty folder goes too.
  EXPECT_FALSE(fs::exists(pathIn(taken, "0000000000000000")));
  EXPECT_EQ(namesIn(pathIn(taken, alive)), std::vector<std::string>{requestName(7)});
  EXPECT_EQ(namesIn(pathIn(taken, other)), std::vector<std::string>{requestName(6)});
}

TEST_F(RequestTakerTest, UnreadableRequestsGoToRejectedWithTheirReason) {
  queue(1, R"({"op":"ask","dest":"\/d"})", {kNow.seconds - 30, 0});
  queue(2, requestText("readable"), {kNow.seconds - 20, 0});
  queue(3, "", {kNow.seconds - 10, 0});
  RequestTaker taker(files, files, exchange);
  EXPECT_EQ(takeAll(taker),
            (std::vector<std::string>{
                "rejected " + requestName(1) + R"(: line 1, column 26: document: missing member "sources")",
                "readable", "rejected " + requestName(3) + ": line 1, column 1: expected a value", "none"}));
  EXPECT_EQ(namesIn(rejected), (std::vector<std::string>{requestName(1), requestName(3)}));
  EXPECT_EQ(fileContent(pathIn(rejected, requestName(1))), R"({"op":"ask","dest":"\/d"})");
}

TEST_F(RequestTakerTest, RemovesStaleTemporariesAndLeavesEverythingElse) {
  const std::string stale = std::string(".").append(requestName(1)).append(".part");
  const std::string young = std::string(".").append(requestName(2)).append(".part");
  writeFileModified(pathIn(requests, stale), "{", {kNow.seconds - 601, 0});
  writeFileModified(pathIn(requests, young), "{", {kNow.seconds - 599, 0});
  writeFileModified(pathIn(requests, "notes.txt"), "", {kNow.seconds - 3600, 0});
  fs::create_directory(pathIn(requests, "Notes.json"));
  RequestTaker taker(files, files, exchange);
  EXPECT_EQ(takeAll(taker), std::vector<std::string>{"none"});
  EXPECT_EQ(namesIn(requests), (std::vector<std::string>{young, "Notes.json", "notes.txt"}));
  // Nothing to claim, so nothing made.
  EXPECT_FALSE(fs::exists(taken));
}

TEST_F(RequestTakerTest, AMissingExchangeDirectoryHoldsNoRequestAndStaysMissing) {
  fs::remove_all(exchange);
  RequestTaker taker(files, files, exchange);
  EXPECT_EQ(described(taker.next(kNow)), "none");
  EXPECT_FALSE(fs::exists(exchange));
}

TEST_F(RequestTakerTest, ARequestClaimedElsewhereFirstIsPassedOver) {
  queue(1, requestText("gone"), {kNow.seconds - 20, 0});
  queue(2, requestText("kept"), {kNow.seconds - 10, 0});
  FaultInjectingFileSystem racing;
  // Another taker's rename gets there first.
  racing.calls.beforeCall(Call::renameat, 1, [&] { fs::remove(pathIn(requests, requestName(1))); });
  RequestTaker taker(racing, racing, exchange);
  EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"kept", "none"}));
}

TEST_F(RequestTakerTest, AFolderOfItsOwnIsFoundPastAnotherTakersTakeOver) {
  queue(1, requestText("first"), {kNow.seconds - 20, 0});
  FaultInjectingFileSystem racing;
  std::unique_ptr<FileLock> otherTaker;
  // Between the making of its folder and its lock, another taker locks it.
  racing.calls.beforeCall(Call::flock, 1, [&] {
    const auto made = namesIn(taken);
    ASSERT_EQ(made.size(), 1u);
    otherTaker = std::get<std::unique_ptr<FileLock>>(lockOf(pathIn(taken, made[0])));
  });
  RequestTaker taker(racing, racing, exchange);
  EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"first", "none"}));
}

TEST_F(RequestTakerTest, FaultsOfTheExchangeDirectoryReachTheCaller) {
  queue(1, requestText("first"), {kNow.seconds - 20, 0});
  const struct {
    Call call;
    std::size_t nth;
    std::string described;
  } cases[] = {
      {Call::openat, 1, "fault cannot read " + exchange + ": Permission denied"},
      // Taken is looked at first, for the claims of dead takers.
      {Call::openat, 2, "fault cannot read " + taken + ": Permission denied"},
      {Call::openat, 4, "fault cannot read " + requests + ": Permission denied"},
      {Call::openat, 5, "fault cannot read " + requests + ": Permission denied"},
      {Call::mkdirat, 1, "fault cannot create " + taken + ": Permission denied"},
      {Call::renameat, 1, "fault cannot claim " + pathIn(requests, requestName(1)) + ": Permission denied"},
  };
  for (const auto& c : cases) {
    FaultInjectingFileSystem failing;
    failing.calls.fail(c.call, c.nth, EACCES);
    RequestTaker taker(failing, failing, exchange);
    EXPECT_EQ(described(taker.next(kNow)), c.described);
    EXPECT_EQ(namesIn(requests), std::vector<std::string>{requestName(1)});
  }
}

TEST_F(RequestTakerTest, ARejectThatCannotBeMovedStaysClaimedAndSaysSo) {
  queue(1, "{", {kNow.seconds - 20, 0});
  FaultInjectingFileSystem failing;
  failing.calls.fail(Call::renameatNoReplace, 1, EIO);
  std::string own;
  {
    RequestTaker taker(failing, failing, exchange);
    const std::string said = described(taker.next(kNow));
    own = pathIn(taken, namesIn(taken).at(0));
    EXPECT_EQ(said, "rejected " + requestName(1) +
                        ": line 1, column 2: expected a member name; it stays in " + own +
                        ": cannot move it to " + rejected + ": Input/output error");
  }
  EXPECT_EQ(namesIn(own), std::vector<std::string>{requestName(1)});
}

}  // namespace
}  // namespace skiffwise

namespace skiffwise {
namespace {

// The file system as a real user's machine has it: folders removed, made
// again, swapped for links or owned by someone else between two looks.
// A request is written once and never changed, so that its claim, one
// look at the open file and its removal are all it needs: no second status
// around the read, no read past its end. A look more per request is seen here.
TEST_F(RequestTakerTest, EachRequestCostsOnlyTheCallsOfItsClaimReadAndRemoval) {
  // The calls of taking count requests, the folders being there already.
  const auto callsToTake = [&](int count) {
    for (int n = 0; n < count; ++n) queue(n, requestText("d"), {kNow.seconds - 30 + n, 0});
    FaultInjectingFileSystem counted;
    RequestTaker taker(counted, counted, exchange);
    EXPECT_EQ(takeAll(taker).size(), static_cast<std::size_t>(count) + 1);
    return counted.calls.counts();
  };
  static_cast<void>(callsToTake(1));
  const auto one = callsToTake(1);
  const auto three = callsToTake(3);
  std::map<Call, std::size_t> perRequest;
  for (const auto& [call, made] : three) {
    const auto before = one.find(call);
    const std::size_t extra = made - (before == one.end() ? 0 : before->second);
    if (extra != 0) perRequest[call] = extra / 2;
  }
  const std::map<Call, std::size_t> expected = {
      // The look at its age, for the order of taking; the claim.
      {Call::fstatat, 1},
      {Call::renameat, 1},
      // The read: the open file's one status, one read, and the close.
      {Call::openat, 1},
      {Call::fstat, 1},
      {Call::read, 1},
      {Call::close, 1},
      // Done.
      {Call::unlinkat, 1},
  };
  EXPECT_EQ(perRequest, expected);
}

class MessyFileSystemTest : public RequestTakerTest {
 protected:
  std::string outsideFile() const { return (outside.path() / "secret").string(); }

  TemporaryDirectory outside;
  FaultInjectingFileSystem faulty;
};

TEST_F(MessyFileSystemTest, AClaimFolderRemovedMidRunIsMadeAgain) {
  queue(1, requestText("first"), {kNow.seconds - 30, 0});
  queue(2, requestText("second"), {kNow.seconds - 20, 0});
  RequestTaker taker(faulty, faulty, exchange);
  auto first = taker.next(kNow);
  ASSERT_EQ(described(first), "first");
  ASSERT_FALSE(taker.done(std::get<TakenRequest>(first)));
  // A user cleaning up, just before the next claim.
  faulty.calls.beforeCall(Call::renameat, 1, [&] { fs::remove_all(taken); });
  EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"second", "none"}));
  // The first claim, the one into the removed folder, and the one again.
  EXPECT_EQ(faulty.calls.count(Call::renameat), 3u);
  EXPECT_EQ(namesIn(taken).size(), 1u);
}

TEST_F(MessyFileSystemTest, RequestsRemovedAndMadeAgainIsTakenFrom) {
  queue(1, requestText("first"), {kNow.seconds - 30, 0});
  RequestTaker taker(faulty, faulty, exchange);
  EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"first", "none"}));
  fs::remove_all(requests);
  fs::create_directory(requests);
  queue(2, requestText("again"), {kNow.seconds - 20, 0});
  EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"again", "none"}));
}

// Swapped between the listing and the claim: the claim moves what is there
// now, and reading it gives a rejection, never what a link leads to, and
// never a wait.
TEST_F(MessyFileSystemTest, ARequestSwappedAfterListingIsRejectedUnread) {
  writeFile(outsideFile(), requestText("outside"));
  const struct {
    const char* name;
    std::function<void(const std::string&)> swap;
    std::string reason;
  } cases[] = {
      {"a link", [&](const std::string& path) { fs::create_symlink(outsideFile(), path); },
       "cannot read it: it is a symbolic link"},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
       "cannot read it: not a regular file"},
      {"another user's",
       [&](const std::string& path) {
         writeFile(path, requestText("planted"));
         faulty.calls.belongToAnotherUser(path);
       },
       "cannot read it: it belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(exchange);
    fs::create_directories(requests);
    queue(1, requestText("listed"), {kNow.seconds - 30, 0});
    faulty.calls.beforeCall(Call::renameat, 1, [&] {
      fs::remove(pathIn(requests, requestName(1)));
      c.swap(pathIn(requests, requestName(1)));
    });
    RequestTaker taker(faulty, faulty, exchange);
    EXPECT_EQ(takeAll(taker),
              (std::vector<std::string>{"rejected " + requestName(1) + ": " + c.reason, "none"}));
    EXPECT_EQ(namesIn(rejected), std::vector<std::string>{requestName(1)});
    EXPECT_EQ(fileContent(outsideFile()), requestText("outside"));
  }
}

TEST_F(MessyFileSystemTest, AnOversizedRequestIsRejectedUnreadAndTheNextDelivered) {
  const std::string huge = pathIn(requests, requestName(1));
  writeFile(huge, "");
  // Sparse: a terabyte of nothing, which reading would have to hold.
  ASSERT_EQ(truncate(huge.c_str(), off_t{1} << 40), 0);
  setModified(huge, {kNow.seconds - 30, 0});
  queue(2, requestText("behind it"), {kNow.seconds - 20, 0});
  RequestTaker taker(faulty, faulty, exchange);
  EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"rejected " + requestName(1) + ": larger than 64 MiB",
                                                      "behind it", "none"}));
  // The one behind it only, read in one piece.
  EXPECT_EQ(faulty.calls.count(Call::read), 1u);
  EXPECT_EQ(namesIn(rejected), std::vector<std::string>{requestName(1)});
}

TEST_F(MessyFileSystemTest, AtTheBoundARequestIsStillRead) {
  const std::string text = requestText("long");
  writeFileModified(pathIn(requests, requestName(1)),
                    text + std::string(kMaxRequestFileSize - text.size(), ' '), {kNow.seconds - 30, 0});
  RequestTaker taker(faulty, faulty, exchange);
  EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"long", "none"}));
}

// Nothing in a folder the links lead to is read, moved or removed.
TEST_F(MessyFileSystemTest, FoldersThatAreLinksOrAnotherUsersStopTheTakerAndTouchNothing) {
  const struct {
    const char* name;
    std::string folder;
    bool link;
    std::string fault;
  } cases[] = {
      {"Requests a link", requests, true, "fault cannot read " + requests + ": it is a symbolic link"},
      {"Taken a link", taken, true, "fault cannot read " + taken + ": it is a symbolic link"},
      {"Rejected a link", rejected, true, "fault cannot read " + rejected + ": it is a symbolic link"},
      {"Requests another user's", requests, false,
       "fault cannot read " + requests + ": it belongs to another user"},
      {"Taken another user's", taken, false, "fault cannot read " + taken + ": it belongs to another user"},
      {"Rejected another user's", rejected, false,
       "fault cannot read " + rejected + ": it belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(exchange);
    fs::remove_all(outside.path());
    fs::create_directories(outside.path() / "fedcba9876543210");
    writeFile(outside.path() / requestName(5), requestText("outside"));
    writeFile(outside.path() / "fedcba9876543210" / requestName(6), requestText("outside claim"));
    writeFileModified(outside.path() / temporaryNameOf(requestName(7)), "{", {kNow.seconds - 3600, 0});
    fs::create_directories(requests);
    queue(1, "unreadable", {kNow.seconds - 30, 0});
    // Of its own, since inodes marked as another user's come back in later cases.
    FaultInjectingFileSystem foreign;
    if (c.link) {
      fs::remove_all(c.folder);
      fs::create_directory_symlink(outside.path(), c.folder);
    } else {
      fs::create_directories(c.folder);
      foreign.calls.belongToAnotherUser(c.folder);
    }
    RequestTaker taker(foreign, foreign, exchange);
    EXPECT_EQ(takeAll(taker).back(), c.fault);
    EXPECT_EQ(
        namesIn(outside.path().string()),
        (std::vector<std::string>{temporaryNameOf(requestName(7)), requestName(5), "fedcba9876543210"}));
    EXPECT_EQ(namesIn((outside.path() / "fedcba9876543210").string()),
              std::vector<std::string>{requestName(6)});
  }
}

TEST_F(MessyFileSystemTest, AStopAskedEndsTheClaimLoop) {
  for (int n = 1; n <= 3; ++n)
    queue(n, requestText(std::string("r").append(std::to_string(n))), {kNow.seconds - 30 + n, 0});
  bool stop = false;
  // Every claim lost to another taker: without the stop, the taker would go on.
  faulty.calls.beforeCall(Call::renameat, 1, [&] {
    fs::remove(pathIn(requests, requestName(1)));
    stop = true;
  });
  RequestTaker taker(faulty, faulty, exchange, [&] { return stop; });
  EXPECT_EQ(described(taker.next(kNow)), "none");
  EXPECT_EQ(faulty.calls.count(Call::renameat), 1u);
  EXPECT_EQ(namesIn(requests), (std::vector<std::string>{requestName(2), requestName(3)}));
}

// A stop that comes while the claim folder is being made, its first name
// taken already, ends the take as any stop does, not as a failure.
TEST_F(MessyFileSystemTest, AStopAskedWhileTheClaimFolderIsMadeIsNoFault) {
  queue(1, requestText("r1"), {kNow.seconds - 30, 0});
  bool stop = false;
  // The first is Taken's own.
  faulty.calls.beforeCall(Call::mkdirat, 2, [&] { stop = true; });
  faulty.calls.fail(Call::mkdirat, 2, EEXIST);
  RequestTaker taker(faulty, faulty, exchange, [&] { return stop; });
  EXPECT_EQ(described(taker.next(kNow)), "none");
  EXPECT_EQ(namesIn(requests), std::vector<std::string>{requestName(1)});
}

// Each is moved itself, never opened nor followed, and said for what it is.
TEST_F(MessyFileSystemTest, EntriesUnderRequestNamesThatAreNoRegularFilesAreKeptAsideUnread) {
  writeFile(outsideFile(), requestText("outside"));
  const struct {
    const char* kind;
    std::function<void(const std::string&)> make;
    std::string reason;
    fs::file_type type;
  } cases[] = {
      {"a link", [&](const std::string& path) { fs::create_symlink(outsideFile(), path); },
       "it is a symbolic link", fs::file_type::symlink},
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }, "it is a FIFO",
       fs::file_type::fifo},
      {"a socket",
       [](const std::string& path) {
         // Bound by its name in its folder, since a long TMPDIR makes the
         // whole path longer than an address holds.
         const std::string name = fs::path(path).filename().string();
         const fs::path working = fs::current_path();
         fs::current_path(fs::path(path).parent_path());
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::copy(name.begin(), name.end(), address.sun_path);
         const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         close(fd);
         fs::current_path(working);
         ASSERT_EQ(bound, 0);
       },
       "it is a socket", fs::file_type::socket},
      {"a folder",
       [&](const std::string& path) {
         fs::create_directory(path);
         writeFile(pathIn(path, requestName(9)), requestText("inside"));
       },
       "it is a folder", fs::file_type::directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove_all(exchange);
    fs::create_directories(requests);
    c.make(pathIn(requests, requestName(1)));
    queue(2, requestText("behind it"), {kNow.seconds + 30, 0});
    RequestTaker taker(faulty, faulty, exchange);
    EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"rejected " + requestName(1) + ": " + c.reason,
                                                        "behind it", "none"}));
    EXPECT_EQ(namesIn(rejected), std::vector<std::string>{requestName(1)});
    // The entry itself, as it was.
    EXPECT_EQ(fs::symlink_status(pathIn(rejected, requestName(1))).type(), c.type);
    EXPECT_EQ(fileContent(outsideFile()), requestText("outside"));
    EXPECT_TRUE(fs::is_empty(requests));
  }
}

// What a dead taker's folder held is kept aside the same way.
TEST_F(RequestTakerTest, ADeadTakersEntryThatIsNoRegularFileIsKeptAsideToo) {
  const std::string dead = pathIn(taken, "fedcba9876543210");
  fs::create_directories(dead);
  fs::create_directory_symlink("/", pathIn(dead, requestName(1)));
  RequestTaker taker(files, files, exchange);
  EXPECT_EQ(takeAll(taker),
            (std::vector<std::string>{"rejected " + requestName(1) + ": it is a symbolic link", "none"}));
  EXPECT_TRUE(fs::is_symlink(pathIn(rejected, requestName(1))));
  EXPECT_FALSE(fs::exists(dead));
}

TEST_F(RequestTakerTest, ARequestWithoutSourcesIsRejectedAndAnotherOpDelivered) {
  queue(1, R"({"op":"ask","dest":"\/d","sources":[]})", {kNow.seconds - 20, 0});
  queue(2, R"({"op":"copy","dest":"other op","sources":["\/s"]})", {kNow.seconds - 10, 0});
  RequestTaker taker(files, files, exchange);
  EXPECT_EQ(takeAll(taker),
            (std::vector<std::string>{
                "rejected " + requestName(1) + ": line 1, column 38: sources: expected at least one source",
                "other op", "none"}));
  EXPECT_EQ(namesIn(rejected), std::vector<std::string>{requestName(1)});
}

// A name already in Rejected keeps its file; the newcomer takes the first
// free numbered name, whether the file system renames without replacing or
// only links.
TEST_F(MessyFileSystemTest, RejectedKeepsWhatItHoldsAndTheNewcomerGoesInUnderTheNextFreeName) {
  for (const int unsupported : {0, EINVAL, ENOSYS}) {
    SCOPED_TRACE(unsupported);
    fs::remove_all(exchange);
    fs::create_directories(rejected);
    fs::create_directories(requests);
    writeFile(pathIn(rejected, requestName(1)), "first");
    writeFile(pathIn(rejected, "00000001-3B4D-4E5F-8A6B-7C8D9E0F1A2B.2.json"), "second");
    queue(1, "third", {kNow.seconds - 20, 0});
    FaultInjectingFileSystem linking;
    if (unsupported != 0) linking.calls.failEvery(Call::renameatNoReplace, unsupported);
    RequestTaker taker(linking, linking, exchange);
    EXPECT_EQ(takeAll(taker),
              (std::vector<std::string>{"rejected " + requestName(1) +
                                            ": line 1, column 1: invalid literal; kept in " + rejected +
                                            " as " + "00000001-3B4D-4E5F-8A6B-7C8D9E0F1A2B.3.json",
                                        "none"}));
    EXPECT_EQ(fileContent(pathIn(rejected, requestName(1))), "first");
    EXPECT_EQ(fileContent(pathIn(rejected, "00000001-3B4D-4E5F-8A6B-7C8D9E0F1A2B.2.json")), "second");
    EXPECT_EQ(fileContent(pathIn(rejected, "00000001-3B4D-4E5F-8A6B-7C8D9E0F1A2B.3.json")), "third");
    EXPECT_EQ(linking.calls.count(Call::renameat), 1u) << "a plain rename, which replaces, was made";
  }
}

// Without a rename that cannot replace, a folder cannot be linked: it stays
// claimed, and says so.
TEST_F(MessyFileSystemTest, AFolderThatCannotBeMovedWithoutReplacingStaysClaimed) {
  fs::create_directory(pathIn(requests, requestName(1)));
  faulty.calls.failEvery(Call::renameatNoReplace, ENOSYS);
  RequestTaker taker(faulty, faulty, exchange);
  const std::string said = described(taker.next(kNow));
  const std::string own = pathIn(taken, namesIn(taken).at(0));
  EXPECT_EQ(said, "rejected " + requestName(1) + ": it is a folder; it stays in " + own +
                      ": cannot move it to " + rejected + ": " + std::strerror(EPERM));
  EXPECT_EQ(namesIn(own), std::vector<std::string>{requestName(1)});
}

// A link, a file, a FIFO or another user's folder named like a claim is
// said once, never followed, never touched, and stops nothing.
TEST_F(MessyFileSystemTest, AStrayEntryNamedLikeAClaimIsSkippedWithAWarning) {
  const std::string stray = pathIn(taken, "0123456789abcdef");
  fs::create_directories(outside.path() / "claim");
  writeFile(outside.path() / "claim" / requestName(5), requestText("outside claim"));
  const struct {
    const char* kind;
    std::function<void(FaultInjectingFileSystem&)> make;
    std::string reason;
  } cases[] = {
      {"a link",
       [&](FaultInjectingFileSystem&) { fs::create_directory_symlink(outside.path() / "claim", stray); },
       "it is a symbolic link"},
      {"a file", [&](FaultInjectingFileSystem&) { writeFile(stray, requestText("file")); },
       "it is not a folder"},
      {"a FIFO", [&](FaultInjectingFileSystem&) { ASSERT_EQ(mkfifo(stray.c_str(), 0600), 0); },
       "it is not a folder"},
      {"another user's folder",
       [&](FaultInjectingFileSystem& on) {
         fs::create_directories(stray);
         writeFile(pathIn(stray, requestName(6)), requestText("theirs"));
         on.calls.belongToAnotherUser(stray);
       },
       "it belongs to another user"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::remove_all(exchange);
    fs::create_directories(taken);
    fs::create_directories(requests);
    FaultInjectingFileSystem foreign;
    c.make(foreign);
    queue(1, requestText("first"), {kNow.seconds - 20, 0});
    RequestTaker taker(foreign, foreign, exchange);
    EXPECT_EQ(takeAll(taker),
              (std::vector<std::string>{"stray " + stray + ": " + c.reason, "first", "none"}));
    queue(2, requestText("second"), {kNow.seconds - 10, 0});
    // Told once only.
    EXPECT_EQ(takeAll(taker), (std::vector<std::string>{"second", "none"}));
    EXPECT_TRUE(fs::exists(fs::symlink_status(stray)));
    EXPECT_EQ(namesIn((outside.path() / "claim").string()), std::vector<std::string>{requestName(5)});
    if (fs::is_directory(fs::symlink_status(stray))) {
      EXPECT_EQ(namesIn(stray), std::vector<std::string>{requestName(6)});
    }
  }
}

// A taker that died after this one started: its claim is delivered as soon
// as Requests is found empty, without a restart.
TEST_F(RequestTakerTest, ClaimsOfATakerThatDiedMeanwhileAreTakenOverWhenRequestsIsEmpty) {
  RequestTaker running(files, files, exchange);
  EXPECT_EQ(takeAll(running), std::vector<std::string>{"none"});
  {
    // Another taker claims and dies before it delivers.
    queue(1, requestText("stranded"), {kNow.seconds - 20, 0});
    RequestTaker dying(files, files, exchange);
    ASSERT_EQ(described(dying.next(kNow)), "stranded");
  }
  EXPECT_EQ(takeAll(running), (std::vector<std::string>{"stranded", "none"}));
  EXPECT_EQ(namesIn(taken).size(), 1u);
}

// Moved away, the folder is no longer the one its path names, whatever its
// link count says.
TEST_F(RequestTakerTest, AFolderMovedAwayOrMadeAnewCountsAsRemoved) {
  const std::string path = pathIn(exchange, "Kept");
  fs::create_directories(path);
  auto opened = files.openFolder(path);
  auto& folder = std::get<std::unique_ptr<Folder>>(opened);
  EXPECT_FALSE(folder->removed());
  fs::rename(path, pathIn(exchange, "Elsewhere"));
  EXPECT_TRUE(folder->removed());
  fs::create_directories(path);
  EXPECT_TRUE(folder->removed());
  fs::remove(path);
  fs::rename(pathIn(exchange, "Elsewhere"), path);
  EXPECT_FALSE(folder->removed());
}

}  // namespace
}  // namespace skiffwise
