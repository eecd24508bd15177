#include "host/SnapshotPublisher.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "exchange/ExchangeDirectory.h"
#include "exchange/FileSizeBounds.h"
#include "host/HostPaths.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/testing/FaultInjectingFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/ExtensionVerdict.h"
#include "tests/host/FileTimes.h"
#include "tests/host/SnapshotCorpus.h"
#include "tests/support/FileContent.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;
using Call = SystemCalls::Call;

// File times in the tests are set relative to this moment, which makes "older than ten minutes"
// exact to the second.
constexpr FileTime kNow{1'800'000'000, 0};

// count root leaves, all named after mark.
std::string documentOf(const std::string& mark, std::size_t count) {
  // The paths are /0, /1 and so on, with a comma before each node but the first. As all names
  // carry the mark, content mixed from two documents with different marks cannot equal either.
  std::string roots;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) roots += ',';
    roots += nodeText(mark, std::string("/").append(std::to_string(i)));
  }
  return snapshotText(roots);
}

// Every entry below root with each file's content.
std::set<std::string> treeOf(const fs::path& root) {
  std::set<std::string> entries;
  // With an error code the iterator of a missing folder is simply at its end, so the result is an
  // empty set and not an exception.
  std::error_code missing;
  for (const auto& entry : fs::recursive_directory_iterator(root, missing)) {
    std::string line = entry.path().string();
    if (entry.is_regular_file()) {
      // A file becomes path=content and anything else path/, so comparing two sets finds changed
      // content as well as added or removed entries.
      line += '=';
      line += *fileContent(entry.path());
    } else {
      line += '/';
    }
    entries.insert(std::move(line));
  }
  return entries;
}

// Every test gets a home of its own. The members depend on their order: exchange is computed from
// home and snapshot from exchange, so they must be declared in that sequence. File names are
// appended to exchange directly, which relies on its ending in a slash.
class SnapshotPublisher : public testing::Test {
 protected:
  PublishOutcome publish(PosixHostFileSystem& through, const std::string& document) {
    // The same file system is passed for both parameters, so an injected fault or a call count
    // covers all that the publish does.
    return publishSnapshot(through, through, exchange, wholeFileOf(document), "document", kNow);
  }
  PublishOutcome publish(const std::string& document) { return publish(files, document); }
  std::optional<std::string> published() const { return fileContent(snapshot); }

  TemporaryDirectory home;
  const std::string exchange = exchangeDirectoryPath(home.path().string());
  const std::string snapshot = exchange + std::string(kSnapshotFileName);
  PosixHostFileSystem files;
};

TEST_F(SnapshotPublisher, InstallsTheDocumentAsWrittenAndMakesTheFolder) {
  // The unusual spacing, the escaped slash, the roots placed first and the local offset would all
  // be lost if the document were parsed and written anew. Comparing the bytes shows that it is
  // not.
  const std::string document =
      "{ \"roots\": [" + nodeText("A", "\\/a") + "], \"generated\": \"2025-03-14T10:26:53+01:00\" }";
  const auto outcome = publish(document);
  ASSERT_EQ(outcome.kind, PublishOutcome::Kind::published) << outcome.failure.reason;
  EXPECT_EQ(outcome.verdict.line, "menu: 1 destinations, depth 1, generated 2025-03-14T10:26:53+01:00");
  EXPECT_EQ(published(), document);
  // The one entry is the snapshot itself, so no temporary file stayed behind.
  EXPECT_EQ(treeOf(exchange).size(), 1u);
}

// Others' write access is the doctor's to fail, not a fault of the folder.
TEST_F(SnapshotPublisher, PublishesIntoAFolderThatOthersCanWrite) {
  fs::create_directories(exchange);
  fs::permissions(exchange, fs::perms(0777));
  ASSERT_EQ(publish(documentOf("new", 1)).kind, PublishOutcome::Kind::published);
  EXPECT_EQ(published(), documentOf("new", 1));
}

TEST_F(SnapshotPublisher, ASnapshotWithoutRootsIsPublishedWithItsVerdict) {
  const auto outcome = publish(snapshotText(""));
  EXPECT_EQ(outcome.kind, PublishOutcome::Kind::published);
  // Outcome and verdict are separate answers: the install succeeded, yet there is no menu to show.
  EXPECT_EQ(outcome.verdict.kind, SnapshotVerdict::Kind::noRoots);
  EXPECT_EQ(published(), snapshotText(""));
}

// Into a missing exchange directory nothing is made; into one that is there
// the document is written and checked, and what it was written as goes
// again, stale temporaries of others' included.
TEST_F(SnapshotPublisher, ADocumentThatIsNotReadWholeIsRefusedAndLeavesEverythingAsItWas) {
  // The first round has no exchange directory and the second has a snapshot in place. The order
  // matters, because the second round's publish creates the folder.
  for (const bool before : {false, true}) {
    if (before) {
      ASSERT_EQ(publish(documentOf("old", 2)).kind, PublishOutcome::Kind::published);
      // At 601 seconds this leftover is old enough for a successful publish to sweep. The tree is
      // recorded after it is made, so a refused publish has to leave it where it is.
      writeFileModified(exchange + ".menu-snapshot.json.0123456789abcdef.part", "{", {kNow.seconds - 601, 0});
    }
    const auto tree = treeOf(home.path());
    for (const std::string& bad : {snapshotText(nodeText("A", "/a"), "2025-03-14T09:26:53.5Z"),
                                   std::string("{"), "\xEF\xBB\xBF" + documentOf("new", 1)}) {
      // New for each document, so that its counts start from zero.
      FaultInjectingFileSystem counted;
      const auto outcome = publish(counted, bad);
      EXPECT_EQ(outcome.kind, PublishOutcome::Kind::refused);
      EXPECT_TRUE(outcome.verdict.line.starts_with("no menu: line 1, column ")) << outcome.verdict.line;
      EXPECT_EQ(treeOf(home.path()), tree);
      // Without a folder the document is checked without a single write; with one it has been
      // written by the time it is refused.
      EXPECT_EQ(counted.calls.count(Call::write) != 0, before) << "written while checked";
      EXPECT_EQ(counted.calls.count(Call::mkdir), 0u);
    }
    // As the extension reads files: one that cannot be read is refused too.
    const auto missing =
        publishSnapshot(files, files, exchange, files.readWholeFile("/nonexistent", kMaxSnapshotFileSize),
                        "/nonexistent", kNow);
    EXPECT_EQ(missing.kind, PublishOutcome::Kind::refused);
    EXPECT_EQ(missing.verdict.line, "no menu: cannot read /nonexistent: No such file or directory");
    EXPECT_EQ(treeOf(home.path()), tree);
  }
}

// The verdict comes first whatever else fails.
TEST_F(SnapshotPublisher, ARefusedDocumentIsRefusedEvenWhenItsWriteFails) {
  ASSERT_EQ(publish(documentOf("old", 2)).kind, PublishOutcome::Kind::published);
  const auto tree = treeOf(home.path());
  // Each step up to the close fails once. The rename is not among them, since a refused document
  // is not installed.
  for (const Call call : {Call::getentropy, Call::openat, Call::write, Call::flush, Call::close}) {
    FaultInjectingFileSystem failing;
    // The second open is the temporary file's, after the exchange directory.
    failing.calls.fail(call, call == Call::openat ? 2 : 1, EIO);
    const auto outcome = publish(failing, "{");
    EXPECT_EQ(outcome.kind, PublishOutcome::Kind::refused) << static_cast<int>(call);
    // The expected line comes from checking the same text directly, so any trace of the write
    // error in the verdict would make the two differ.
    EXPECT_EQ(outcome.verdict.line, snapshotVerdict(wholeFileOf(std::string_view("{")), "document").line);
    EXPECT_EQ(treeOf(home.path()), tree);
  }
}

// The check decodes the texts where they are, escapes and all: what gets
// installed is the document as it was written before that.
TEST_F(SnapshotPublisher, TheDocumentIsWrittenBeforeItIsCheckedAndInstalledAsWritten) {
  ASSERT_EQ(publish(documentOf("old", 2)).kind, PublishOutcome::Kind::published);
  const std::string document = snapshotText(nodeText("A\\u00e9", "\\/a") + "," + nodeText("B", "\\/b") + "," +
                                            nodeText("C\\\"", "\\/c"));
  FaultInjectingFileSystem watched;
  std::vector<std::string> temporaries;
  // Just before the first flush the document has been written but not yet renamed, so its
  // temporary file can be read under its own name.
  watched.calls.beforeCall(Call::flush, 1, [&] {
    for (const auto& entry : fs::directory_iterator(exchange)) {
      const std::string name = entry.path().filename().string();
      if (isPublishTemporaryName(name)) temporaries.push_back(*fileContent(entry.path()));
    }
  });
  const auto outcome = publish(watched, document);
  ASSERT_EQ(outcome.kind, PublishOutcome::Kind::published) << outcome.failure.reason;
  EXPECT_EQ(outcome.verdict.line, "menu: 3 destinations, depth 1, generated 2025-03-14T09:26:53Z");
  // Comparing the whole list also proves that there was exactly one temporary file.
  EXPECT_EQ(temporaries, std::vector<std::string>{document});
  EXPECT_EQ(published(), document);
  EXPECT_EQ(treeOf(exchange).size(), 1u);
}

TEST_F(SnapshotPublisher, AFailedInstallLeavesTheOldSnapshotAndNoTemporary) {
  ASSERT_EQ(publish(documentOf("old", 2)).kind, PublishOutcome::Kind::published);
  // A reason that ends in a space is followed by a path, and the test then expects the exchange
  // directory after it. The random source fails before there is any file to name, so its reason is
  // complete as it stands.
  const struct {
    Call call;
    std::size_t nth;
    std::string reason;
  } cases[] = {
      {Call::getentropy, 1, "cannot name a temporary file: the random source failed"},
      // The second open is the temporary file's, after the exchange directory.
      {Call::openat, 2, "cannot create "},
      {Call::write, 1, "cannot write "},
      {Call::flush, 1, "cannot flush "},
      {Call::close, 1, "cannot close "},
      {Call::renameat, 1, "cannot rename "},
  };
  for (const auto& c : cases) {
    FaultInjectingFileSystem failing;
    failing.calls.fail(c.call, c.nth, EIO);
    const auto outcome = publish(failing, documentOf("new", 1));
    EXPECT_EQ(outcome.kind, PublishOutcome::Kind::failed) << c.reason;
    // The verdict speaks of the document, which is good, even though the install failed.
    EXPECT_EQ(outcome.verdict.line, "menu: 1 destinations, depth 1, generated 2025-03-14T09:26:53Z");
    EXPECT_TRUE(outcome.failure.reason.starts_with(c.reason + (c.reason.ends_with(' ') ? exchange : "")))
        << outcome.failure.reason;
    // The random source's failure is no error of the system's.
    EXPECT_EQ(outcome.failure.error, c.call == Call::getentropy ? 0 : EIO) << outcome.failure.reason;
    EXPECT_EQ(published(), documentOf("old", 2));
    // A single entry means that the temporary was removed after every one of these failures, a
    // failed close or rename included.
    EXPECT_EQ(treeOf(exchange).size(), 1u);
  }
}

// Those older than ten minutes, and those dated more than five minutes
// ahead, which would otherwise never grow old.
TEST_F(SnapshotPublisher, RemovesItsOwnTemporariesOlderThanTenMinutesOrDatedFarAheadOnly) {
  fs::create_directories(exchange);
  const std::string old = ".menu-snapshot.json.0123456789abcdef.part";
  const std::string young = ".menu-snapshot.json.fedcba9876543210.part";
  const std::string ahead = ".menu-snapshot.json.00000000ffffffff.part";
  const std::string farAhead = ".menu-snapshot.json.ffffffff00000000.part";
  const std::vector<std::string> others = {
      ".menu-snapshot.json.part", ".menu-snapshot.json.0123456789ABCDEF.part",
      ".menu-snapshot.json.0123456789abcde.part", "menu-snapshot.json.0123456789abcdef.part"};
  writeFileModified(exchange + old, "{", {kNow.seconds - 601, 0});
  writeFileModified(exchange + young, "{", {kNow.seconds - 599, 0});
  writeFileModified(exchange + ahead, "{", {kNow.seconds + 299, 0});
  writeFileModified(exchange + farAhead, "{", {kNow.seconds + 301, 0});
  for (const auto& other : others) writeFileModified(exchange + other, "{", {kNow.seconds - 3600, 0});
  ASSERT_EQ(publish(documentOf("new", 1)).kind, PublishOutcome::Kind::published);
  EXPECT_FALSE(fs::exists(exchange + old));
  EXPECT_TRUE(fs::exists(exchange + young));
  EXPECT_TRUE(fs::exists(exchange + ahead));
  EXPECT_FALSE(fs::exists(exchange + farAhead));
  for (const auto& other : others) EXPECT_TRUE(fs::exists(exchange + other)) << other;
  EXPECT_TRUE(isPublishTemporaryName(old));
}

// A clock far ahead of the file's own times makes this publish's temporary
// file look abandoned too, but it is not swept away before its install.
TEST_F(SnapshotPublisher, ItsOwnTemporaryIsNeverTakenForStale) {
  ASSERT_EQ(publish(documentOf("old", 2)).kind, PublishOutcome::Kind::published);
  // A hundred years of 365 days are 3,153,600,000 seconds, more than a 32-bit int can hold, so the
  // product is computed in 64 bits from its first factor on.
  const auto outcome = publishSnapshot(files, files, exchange, wholeFileOf(documentOf("new", 1)), "document",
                                       {kNow.seconds + std::int64_t{100} * 365 * 24 * 3600, 0});
  EXPECT_EQ(outcome.kind, PublishOutcome::Kind::published) << outcome.failure.reason;
  EXPECT_EQ(published(), documentOf("new", 1));
}

// A host that publishes over and over while Finder asks for menus: every
// menu is one of the two snapshots, whole.
TEST_F(SnapshotPublisher, EveryMenuReadDuringPublishingIsAWholeSnapshot) {
  // The sizes differ, so the number of destinations alone tells which snapshot was read; a partial
  // one would give another number or no menu.
  const std::string documents[] = {documentOf("a", 300), documentOf("b", 500)};
  ASSERT_EQ(publish(documents[0]).kind, PublishOutcome::Kind::published);
  std::atomic<bool> publishing = true;
  std::thread publisher([&] {
    PosixHostFileSystem own;
    for (int i = 1; i <= 400; ++i) {
      // Odd rounds publish the second document, so the first round already replaces the one
      // installed above. ADD_FAILURE records a failure and goes on, so the flag is still cleared
      // at the end and the reading loop stops.
      if (publish(own, documents[i % 2]).kind != PublishOutcome::Kind::published)
        ADD_FAILURE() << "publish " << i;
    }
    publishing = false;
  });
  std::map<std::size_t, int> seen;
  while (publishing) {
    const auto menu = extensionMenu(home.path().string());
    // A request that got no menu is counted under 0, a size that neither document has.
    ++seen[menu ? menu->destinations : 0];
  }
  publisher.join();
  EXPECT_EQ(seen.count(0), 0u) << seen[0] << " menu requests showed no menu";
  for (const auto& [destinations, times] : seen) {
    EXPECT_TRUE(destinations == 300 || destinations == 500) << destinations;
  }
}

// The publishing process dies at any moment: the snapshot is some document
// it published, whole.
TEST_F(SnapshotPublisher, APublishKilledAtAnyMomentLeavesAWholeSnapshot) {
  // The number in the name identifies the document, so the test can rebuild the full text it
  // expects from the first few bytes it finds.
  const auto document = [](int k) { return documentOf(std::string("n").append(std::to_string(k)), 2000); };
  ASSERT_EQ(publish(document(0)).kind, PublishOutcome::Kind::published);
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    const pid_t child = fork();
    // The child publishes in an endless loop and ends by the kill alone, so it does not run on
    // into the test code that follows.
    if (child == 0) {
      PosixHostFileSystem own;
      for (int k = 1;; ++k)
        static_cast<void>(publishSnapshot(own, own, exchange, wholeFileOf(document(k)), "-", kNow));
    }
    // The wait is up to 20 milliseconds. It can be too short for even one publish, in which case
    // the snapshot of an earlier round must still be whole.
    usleep(std::uniform_int_distribution<useconds_t>(0, 20'000)(random));
    // SIGKILL cannot be caught, so no cleanup runs in the child.
    kill(child, SIGKILL);
    // Once this returns the child is gone, and nothing changes the snapshot while it is read.
    waitpid(child, nullptr, 0);
    const auto content = published().value_or("");
    const auto mark = content.find(R"("name":"n)");
    ASSERT_NE(mark, std::string::npos) << content.substr(0, 100);
    // The text searched for is 9 characters long, so the digits start at mark + 9. From
    // "name":"n17" the number 17 is read, and reading stops at the closing quote.
    const int k = std::stoi(content.substr(mark + 9));
    EXPECT_EQ(content, document(k)) << "round " << round;
  }
  // What was left half-written is only ever under a temporary name of ours.
  for (const auto& entry : fs::directory_iterator(exchange)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == kSnapshotFileName || isPublishTemporaryName(name)) << name;
  }
}

}  // namespace
}  // namespace skiffwise
