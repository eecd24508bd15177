#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "exchange/HostBundleIdentifier.h"
#include "platform/posix/FileStatusOf.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/testing/FaultInjectingFileSystem.h"
#include "tests/ExtensionFixture.h"
#include "tests/support/FirstFolderToExchange.h"
#include "tests/support/Unprivileged.h"

namespace skiffwise {
namespace {

// When the file's inode last changed: a rename onto it, a new mode or link.
FileTime statusChangeOf(const struct stat& status) {
#if defined(__APPLE__)
  // Programs can set a file's modification time back, but not this one, so it gives away a change
  // that the other times would hide.
  return {status.st_ctimespec.tv_sec, status.st_ctimespec.tv_nsec};
#else
  return {status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
#endif
}

// The table built here is depth first, a folder before its children: tag 0 is /w, tag 1 is /w/i
// and tag 2 is /p. Most numbers passed to choose below rest on that order, so a node added or
// moved in this snapshot shifts them.
class Dispatch : public ExtensionFixture {
 protected:
  Dispatch() {
    publishSnapshot(snapshotWith({node("Work", "/w", {node("Invoices", "/w/i")}), node("Photos", "/p")}));
    menu = extension.menu(0);
  }

  // Stricter than finding no request file: the Requests folder itself must not exist, so a refused
  // choice has to stop before any folder is made. It therefore holds only in tests where no
  // earlier choice has succeeded.
  void expectNothingHappened() {
    EXPECT_TRUE(requestFiles().empty());
    EXPECT_FALSE(std::filesystem::exists(requestsFolder()));
    EXPECT_TRUE(platform.openRequests.empty());
  }

  // Stays alive for the whole test, also when a test builds a newer menu and drops it at once.
  std::unique_ptr<Menu> menu;
};

TEST_F(Dispatch, WritesOneRequestAndLaunchesTheHost) {
  // The selection holds a duplicate, characters that a URL must escape, a folder, and the
  // destination /w/i itself. The request has to keep all four in this order as plain paths, with
  // no duplicate removed and no trailing slash added for folders.
  platform.selection = std::vector{
      FileURL::fromPath("/Users/me/a b%#?.txt", false), FileURL::fromPath("/Users/me/Grüße", true),
      FileURL::fromPath("/w/i", true), FileURL::fromPath("/Users/me/a b%#?.txt", false)};
  choose(1);
  EXPECT_TRUE(platform.logLines.empty());
  const auto files = requestFiles();
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  // The 41 characters are 36 of name and the 5 of ".json".
  EXPECT_EQ(name.size(), 41u);
  EXPECT_TRUE(name.ends_with(".json"));
  EXPECT_EQ(readRequest(files[0]),
            (MoveRequest{
                "ask", "/w/i", {"/Users/me/a b%#?.txt", "/Users/me/Grüße", "/w/i", "/Users/me/a b%#?.txt"}}));
  ASSERT_EQ(platform.openRequests.size(), 1u);
  EXPECT_EQ(platform.openRequests[0].application.text(), "file:///Applications/Skiffwise.app/");
  EXPECT_FALSE(platform.openRequests[0].activates);
  EXPECT_FALSE(platform.openRequests[0].completionHandler);
}

TEST_F(Dispatch, FileHoldsExactlyTheEncodedRequest) {
  platform.selection =
      std::vector{FileURL::fromPath("/Users/me/a.txt", false), FileURL::fromPath("/Users/me/b", true)};
  choose(2);
  const auto files = requestFiles();
  ASSERT_EQ(files.size(), 1u);
  // Compared as bytes, since reading the file back would hide a change of member order, white
  // space or the escaped slashes.
  EXPECT_EQ(fileContent(files[0].string()),
            R"({"op":"ask","dest":"\/p","sources":["\/Users\/me\/a.txt","\/Users\/me\/b"]})");
}

// Each path as the snapshot writes it, and as it must reach the request:
// not normalised, trimmed or resolved.
TEST_F(ExtensionFixture, DestinationPathsReachTheRequestUnchanged) {
  const std::vector<std::pair<std::string, std::string>> paths = {
      {"/Users/me/Work/", "/Users/me/Work/"},
      {"//", "//"},
      {"/Users//me///Work", "/Users//me///Work"},
      {".", "."},
      {"..", ".."},
      {"/Users/me/./Work/../Photos", "/Users/me/./Work/../Photos"},
      {" /Users/me/Two  spaces ", " /Users/me/Two  spaces "},
      {"Work", "Work"},
      {"", ""},
      {R"(/Users/me/\"quoted\" \\ back)", R"(/Users/me/"quoted" \ back)"},
      {R"(\/Users\/me\/tab\there\u0001)", "/Users/me/tab\there\x01"},
      {R"(/Users/me/\u00c9t\u00e9/\ud83d\ude00/%20)", "/Users/me/\xC3\x89t\xC3\xA9/\xF0\x9F\x98\x80/%20"},
  };
  std::vector<std::string> roots;
  std::vector<std::string> expected;
  for (const auto& [written, path] : paths) {
    roots.push_back(node("Destination", written));
    expected.push_back(path);
  }
  publishSnapshot(snapshotWith(roots));
  ASSERT_NE(extension.menu(0), nullptr);
  // The roots have no children, so the row at index i belongs to the pair at index i.
  EXPECT_EQ(destinationTable(), expected);
}

// The user database now gives another home than when the menu was built.
TEST_F(Dispatch, ResolvesTheExchangeDirectoryAgain) {
  // This first choice puts one request into the old home. The count of 1 at the end then shows
  // that the second choice went only to the new home.
  choose(0);
  const auto menuHome = exchangeDirectory();
  const TemporaryDirectory otherHome;
  platform.userDatabaseHome = otherHome.path().string();
  const std::size_t lookups = platform.userDatabaseLookups;
  choose(1);
  // One lookup for one choice: the home is neither remembered from the menu nor asked for twice.
  // The destination still comes from the table in memory, as the new home has no snapshot.
  EXPECT_EQ(platform.userDatabaseLookups, lookups + 1);
  ASSERT_EQ(requestFiles().size(), 1u);
  EXPECT_EQ(readRequest(requestFiles()[0]).dest, "/w/i");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(menuHome / "Requests"), {}), 1);
}

struct TagCase {
  std::int64_t tag;
  const char* line;
};

// Inherits the table of three rows, so the valid tags are 0 to 2.
class OutOfRangeTags : public Dispatch, public testing::WithParamInterface<TagCase> {};

// A tag past the table that the range check let through would throw.
TEST_P(OutOfRangeTags, LogOnlyTheTag) {
  ASSERT_NO_THROW(choose(GetParam().tag));
  EXPECT_EQ(platform.logLines, std::vector<std::string>{GetParam().line});
  // The tag is judged before the platform is asked for the selection.
  EXPECT_EQ(platform.selectionReads, 0u);
  expectNothingHappened();
}

// 3 is the first index past the end. The negative tags would turn into huge indexes if they were
// made unsigned before the check, and the two extremes would show a tag cut to fewer bits, in the
// check or in the log line.
INSTANTIATE_TEST_SUITE_P(
    Table, OutOfRangeTags,
    testing::Values(TagCase{3, "SkiffwiseSync: no destination for tag 3"},
                    TagCase{-1, "SkiffwiseSync: no destination for tag -1"},
                    TagCase{INT64_MIN, "SkiffwiseSync: no destination for tag -9223372036854775808"},
                    TagCase{INT64_MAX, "SkiffwiseSync: no destination for tag 9223372036854775807"}));

// Built on the plain fixture because Dispatch makes a menu in its constructor. With an empty table
// even tag 0 has no row.
TEST_F(ExtensionFixture, BeforeAnyMenuEveryTagIsOutOfRange) {
  ASSERT_NO_THROW(choose(0));
  EXPECT_EQ(platform.logLines, std::vector<std::string>{"SkiffwiseSync: no destination for tag 0"});
  EXPECT_TRUE(platform.openRequests.empty());
}

TEST_F(Dispatch, AbsentOrEmptySelectionIsLoggedAndGoesNoFurther) {
  // No answer from the platform and an answer with no items must end alike. The log is cleared on
  // each pass so that exactly one line can be expected.
  for (const auto& selection :
       {std::optional<std::vector<FileURL>>{}, std::optional{std::vector<FileURL>{}}}) {
    platform.selection = selection;
    platform.logLines.clear();
    choose(0);
    EXPECT_EQ(platform.logLines, std::vector<std::string>{"SkiffwiseSync: no selected items"});
    expectNothingHappened();
  }
}

TEST_F(Dispatch, UnencodablePathEndsSilently) {
  // The byte 0xFF occurs nowhere in UTF-8. One such path gives up the whole request: /ok is not
  // sent without it, and the host is not opened.
  platform.selection = std::vector{FileURL::fromPath("/ok", false), FileURL::fromPath("/bad\xff", false)};
  choose(0);
  EXPECT_TRUE(platform.logLines.empty());
  expectNothingHappened();
}

// Tag 0 meant /w in the fixture's menu and means /e after this one. The new menu is dropped at
// once, so the table must belong to the extension and not to the menu.
TEST_F(Dispatch, TagIndexesTheTableOfTheNewestMenu) {
  publishSnapshot(snapshotWith({node("Elsewhere", "/e")}));
  ASSERT_NE(extension.menu(0), nullptr);
  choose(0);
  ASSERT_EQ(requestFiles().size(), 1u);
  EXPECT_EQ(readRequest(requestFiles()[0]).dest, "/e");
}

TEST_F(Dispatch, MissingExchangeDirectoryIsMadeSilently) {
  // Removed after the menu was built, so the choice has to work from the table in memory and make
  // the missing folders again.
  std::filesystem::remove_all(firstFolderToExchange(home.path()));
  choose(0);
  EXPECT_TRUE(platform.logLines.empty());
  EXPECT_EQ(requestFiles().size(), 1u);
}

TEST_F(Dispatch, RequestsFolderIsMadeBeforeEveryRequest) {
  choose(0);
  // The first choice made the folder; having made it once must not be taken as proof that it is
  // still there.
  std::filesystem::remove_all(exchangeDirectory() / "Requests");
  choose(1);
  EXPECT_TRUE(platform.logLines.empty());
  ASSERT_EQ(requestFiles().size(), 1u);
  EXPECT_EQ(readRequest(requestFiles()[0]).dest, "/w/i");
}

TEST_F(Dispatch, NeitherMenuNorChoiceTouchesTheSnapshotFile) {
  const auto snapshot = exchangeDirectory() / "menu-snapshot.json";
  struct stat before {};
  ASSERT_EQ(stat(snapshot.c_str(), &before), 0);
  const auto bytes = fileContent(snapshot);
  ASSERT_NE(extension.menu(0), nullptr);
  choose(0);
  // Tag 5 is out of range, so the refused path is covered as well as the one that writes.
  choose(5);
  struct stat after {};
  ASSERT_EQ(stat(snapshot.c_str(), &after), 0);
  EXPECT_EQ(fileContent(snapshot), bytes);
  // Equal bytes alone would miss a rewrite with the same content. A new inode shows a file
  // replaced by rename, and the two times show one written in place or given another mode.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(fileStatusOf(after, getuid()).modified, fileStatusOf(before, getuid()).modified);
  EXPECT_EQ(statusChangeOf(after), statusChangeOf(before));
}

TEST_F(Dispatch, FailedRandomSourceFailsTheWriteAndStillLaunches) {
  FaultInjectingFileSystem failing;
  // Only the random source fails, so the snapshot can still be read and the menu built.
  failing.calls.failEvery(SystemCalls::Call::getentropy, EIO);
  SkiffwiseSyncExtension withoutRandom(platform, failing, failing);
  // This extension has a table of its own, which is empty until its menu is built; without this
  // call tag 0 would be refused before any write.
  ASSERT_NE(withoutRandom.menu(0), nullptr);
  const auto work = platform.makeItem("", Action::none, "");
  work->setTag(0);
  withoutRandom.destinationChosen(*work);
  EXPECT_EQ(platform.logLines, std::vector<std::string>{
                                   "SkiffwiseSync: couldn't write request: no request file name: the random "
                                   "source failed"});
  EXPECT_TRUE(requestFiles().empty());
  EXPECT_EQ(platform.openRequests.size(), 1u);
}

TEST_F(Dispatch, TwoIdenticalChoicesGiveTwoFiles) {
  choose(0);
  choose(0);
  const auto files = requestFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_NE(files[0], files[1]);
  EXPECT_EQ(readRequest(files[0]), readRequest(files[1]));
  EXPECT_EQ(platform.openRequests.size(), 2u);
}

TEST_F(Dispatch, ExistingRequestsAreLeftAsTheyAre) {
  choose(0);
  const auto first = requestFiles().at(0);
  const auto before = fileContent(first.string());
  choose(2);
  EXPECT_EQ(requestFiles().size(), 2u);
  EXPECT_EQ(fileContent(first.string()), before);
}

TEST_F(Dispatch, PlainFileNamedRequestsFailsTheWriteButStillLaunches) {
  std::ofstream(requestsFolder()) << "not a folder";
  choose(0);
  ASSERT_EQ(platform.logLines.size(), 1u);
  EXPECT_TRUE(platform.logLines[0].starts_with("SkiffwiseSync: couldn't write request: "))
      << platform.logLines[0];
  EXPECT_EQ(fileContent(requestsFolder().string()), "not a folder");
  // The two entries are the snapshot and the plain file, so the failed write left no partial file
  // beside them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(exchangeDirectory()), {}), 2);
  EXPECT_EQ(platform.openRequests.size(), 1u);
}

// The error names a path under this home. Were the line used as a printf format, %d, %s and %n
// would be replaced or acted on instead of showing up unchanged.
TEST_F(Dispatch, PercentSignsInTheErrorStayAsTheyAre) {
  platform.userDatabaseHome = (home.path() / "100%d %s %n").string();
  publishSnapshot(snapshotWith({node("Work", "/w")}));
  ASSERT_NE(extension.menu(0), nullptr);
  std::ofstream(requestsFolder()) << "";
  choose(0);
  ASSERT_EQ(platform.logLines.size(), 1u);
  EXPECT_NE(platform.logLines[0].find("/100%d %s %n/"), std::string::npos) << platform.logLines[0];
}

class HostLaunch : public Dispatch {};

TEST_F(HostLaunch, RunningInstanceAnywhereMeansNoOpenRequest) {
  // A running host only spares the launch; the request is still written.
  platform.runningApplications[std::string(kHostBundleIdentifier)] = 1;
  choose(0);
  EXPECT_EQ(requestFiles().size(), 1u);
  EXPECT_TRUE(platform.openRequests.empty());
}

// Nothing checks that the result is an application. Where fewer than three components exist, as in
// /a/SkiffwiseSync.appex, the climb stops at the root.
TEST_F(HostLaunch, OpensWhateverLiesThreeComponentsUp) {
  for (const auto& [bundle, host] : std::vector<std::pair<std::string, std::string>>{
           {"/Users/me/Apps/My Host.app/Contents/PlugIns/SkiffwiseSync.appex",
            "file:///Users/me/Apps/My%20Host.app/"},
           {"/SkiffwiseSync.appex", "file:///"},
           {"/a/SkiffwiseSync.appex", "file:///"}}) {
    platform.bundleURL = FileURL::fromPath(bundle, true);
    platform.openRequests.clear();
    choose(0);
    ASSERT_EQ(platform.openRequests.size(), 1u) << bundle;
    EXPECT_EQ(platform.openRequests[0].application.text(), host);
  }
}

// The whole road in a child without privileges (root would write anyway):
// the write fails, one line says why, nothing is left, the host is opened.
TEST(DispatchWithoutPermission, UnwritableRequestsFolderIsLoggedAndStillLaunches) {
  const std::string report = reportOfUnprivilegedChild([] {
    const TemporaryDirectory home;
    StandInPlatform platform;
    platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
    platform.userDatabaseHome = home.path().string();
    platform.selection = std::vector{FileURL::fromPath("/Users/me/a.txt", false)};
    const std::filesystem::path exchange = exchangeDirectoryPath(home.path().string());
    std::filesystem::create_directories(exchange / "Requests");
    std::ofstream(exchange / "menu-snapshot.json") << snapshotWith({node("Work", "/w")});
    // Mode 0555 lets the folder be listed but takes no new entry, so the write fails and the
    // entries can still be counted below.
    std::filesystem::permissions(exchange / "Requests", std::filesystem::perms(0555));

    PosixFileSystem files;
    SkiffwiseSyncExtension extension(platform, files, files);
    if (!extension.menu(0)) return std::string("no menu");
    const auto work = platform.makeItem("", Action::none, "");
    work->setTag(0);
    extension.destinationChosen(*work);
    std::string seen;
    for (const auto& line : platform.logLines) seen += line + "\n";
    seen += "entries " +
            std::to_string(std::distance(std::filesystem::directory_iterator(exchange / "Requests"), {}));
    seen += ", open requests " + std::to_string(platform.openRequests.size());
    // Nothing left in the folder could be deleted while it refuses writes, so the mode is given
    // back before home goes.
    std::filesystem::permissions(exchange / "Requests", std::filesystem::perms::owner_all);
    return seen;
  });
  EXPECT_TRUE(report.starts_with("SkiffwiseSync: couldn't write request: ")) << report;
  // The reason must end the log, directly before the counts, so no further line can follow it.
  EXPECT_TRUE(report.ends_with(": Permission denied\nentries 0, open requests 1")) << report;
}

}  // namespace
}  // namespace skiffwise
