/*
 * Checks where the exchange directory lies. Through the extension, a snapshot with a distinct
 * title is put under each candidate home, and the title of the first menu item tells which one was
 * read. The path rules for macOS and for a data home are also checked directly, on plain strings.
 * The last test compares lookUpRealUser with what getpwuid reports for the user running the tests.
 */
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/posix/RealUserDatabase.h"
#include "tests/ExtensionFixture.h"

namespace skiffwise {
namespace {

// One state of the user database and the home it must lead to; name becomes the suffix of the
// generated test's name.
struct HomeCase {
  const char* name;
  StandInPlatform::UserDatabase userDatabase;
  bool readsFromUserDatabaseHome;
};

class HomeSources : public ExtensionFixture, public testing::WithParamInterface<HomeCase> {};

// The snapshot is only in one of the two homes; the menu shows which one
// the exchange directory was resolved under.
TEST_P(HomeSources, ExchangeDirectoryFollowsTheUserDatabase) {
  TemporaryDirectory container;
  platform.processHome = container.path().string();
  platform.userDatabase = GetParam().userDatabase;
  publishSnapshot(snapshotWith({node("In user database home", "/u")}));
  // The process home gets its own exchange directory, which must exist before the stream opens its
  // file, since std::ofstream creates no directories.
  const auto inContainer = std::filesystem::path(exchangeDirectoryPath(container.path().string()));
  std::filesystem::create_directories(inContainer);
  std::ofstream(inContainer / "menu-snapshot.json") << snapshotWith({node("In process home", "/c")});

  const auto returned = extension.menu(0);
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(destinationMenu(returned).items[0]->title,
            GetParam().readsFromUserDatabaseHome ? "In user database home" : "In process home");
  // One lookup in every row, also where the database gave no home: falling back to the process
  // home must not ask a second time.
  EXPECT_EQ(platform.userDatabaseLookups, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HomeSources,
    testing::Values(HomeCase{"entryWithHome", StandInPlatform::UserDatabase::entryWithHome, true},
                    HomeCase{"entryWithoutHome", StandInPlatform::UserDatabase::entryWithoutHome, false},
                    HomeCase{"noEntry", StandInPlatform::UserDatabase::noEntry, false}),
    [](const testing::TestParamInfo<HomeCase>& each) { return std::string(each.param.name); });

// With or without a slash at its end, the home is joined by a single slash; "/" gives
// "/Library/...", not "//Library/...".
TEST(ExchangeDirectory, LiesThreeComponentsBelowHomeOnMacOS) {
  EXPECT_EQ(macExchangeDirectoryPath("/Users/me"), "/Users/me/Library/Application Support/Skiffwise/");
  EXPECT_EQ(macExchangeDirectoryPath("/Users/me/"), "/Users/me/Library/Application Support/Skiffwise/");
  EXPECT_EQ(macExchangeDirectoryPath("/"), "/Library/Application Support/Skiffwise/");
}

struct DataHomeCase {
  const char* name;
  // std::nullopt stands for unset, which keeps it apart from a value that is set but empty; both
  // must lead below the home.
  std::optional<std::string_view> dataHome;
  const char* expected;
};

class XdgRule : public testing::TestWithParam<DataHomeCase> {};

TEST_P(XdgRule, TakesAnAbsoluteDataHomeElseTheOneBelowHome) {
  EXPECT_EQ(xdgExchangeDirectoryPath("/home/me/", GetParam().dataHome), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, XdgRule,
    testing::Values(DataHomeCase{"unset", std::nullopt, "/home/me/.local/share/Skiffwise/"},
                    DataHomeCase{"empty", "", "/home/me/.local/share/Skiffwise/"},
                    DataHomeCase{"relative", "data", "/home/me/.local/share/Skiffwise/"},
                    DataHomeCase{"absolute", "/srv/data", "/srv/data/Skiffwise/"},
                    DataHomeCase{"absoluteWithSlash", "/srv/data/", "/srv/data/Skiffwise/"},
                    DataHomeCase{"root", "/", "/Skiffwise/"}),
    [](const testing::TestParamInfo<DataHomeCase>& each) { return std::string(each.param.name); });

#if !defined(__APPLE__)
// The module, the stand-in Finder and the host tool all come here through
// the extension's resolution.
class DataHome : public ExtensionFixture {};

TEST_F(DataHome, ExchangeDirectoryFollowsAnAbsoluteDataHome) {
  TemporaryDirectory dataHome;
  platform.dataHome = dataHome.path().string();
  std::filesystem::create_directories(dataHome.path() / "Skiffwise");
  std::ofstream(dataHome.path() / "Skiffwise" / "menu-snapshot.json")
      << snapshotWith({node("In data home", "/d")});
  // Both places hold a valid snapshot, so a wrong preference shows as the other title and not as a
  // missing menu.
  publishSnapshot(snapshotWith({node("Below home", "/h")}));

  const auto returned = extension.menu(0);
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(destinationMenu(returned).items[0]->title, "In data home");
}
#endif

TEST(UserDatabase, RealUserEntryIsTheDatabaseOwn) {
  const passwd* expected = getpwuid(getuid());
  if (expected == nullptr) GTEST_SKIP() << "the user " << getuid() << " has no entry in the user database";
  // Copied before lookUpRealUser runs, because getpwuid returns storage that a later lookup may
  // overwrite.
  const std::string expectedHome = expected->pw_dir != nullptr ? expected->pw_dir : "";
  const auto entry = lookUpRealUser();
  ASSERT_TRUE(entry);
  // A null pw_dir and an entry without a home both compare as the empty string.
  EXPECT_EQ(entry->home.value_or(""), expectedHome);
}

}  // namespace
}  // namespace skiffwise
