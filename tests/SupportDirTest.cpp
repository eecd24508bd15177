#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix/RealUserDatabase.h"
#include "tests/ExtensionFixture.h"

namespace skiffwise {
namespace {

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
  const auto inContainer = std::filesystem::path(exchangeDirectoryPath(container.path().string()));
  std::filesystem::create_directories(inContainer);
  std::ofstream(inContainer / "menu-snapshot.json") << snapshotWith({node("In process home", "/c")});

  const auto returned = extension.menu(0);
  ASSERT_NE(returned, nullptr);
  EXPECT_EQ(destinationMenu(returned).items[0]->title,
            GetParam().readsFromUserDatabaseHome ? "In user database home" : "In process home");
  EXPECT_EQ(platform.userDatabaseLookups, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HomeSources,
    testing::Values(HomeCase{"entryWithHome", StandInPlatform::UserDatabase::entryWithHome, true},
                    HomeCase{"entryWithoutHome", StandInPlatform::UserDatabase::entryWithoutHome, false},
                    HomeCase{"noEntry", StandInPlatform::UserDatabase::noEntry, false}),
    [](const testing::TestParamInfo<HomeCase>& each) { return std::string(each.param.name); });

TEST(ExchangeDirectory, LiesThreeComponentsBelowHome) {
  EXPECT_EQ(exchangeDirectoryPath("/Users/me"), "/Users/me/Library/Application Support/Skiffwise/");
  EXPECT_EQ(exchangeDirectoryPath("/Users/me/"), "/Users/me/Library/Application Support/Skiffwise/");
  EXPECT_EQ(exchangeDirectoryPath("/"), "/Library/Application Support/Skiffwise/");
}

TEST(UserDatabase, RealUserEntryIsTheDatabaseOwn) {
  const passwd* expected = getpwuid(getuid());
  if (expected == nullptr) GTEST_SKIP() << "the user " << getuid() << " has no entry in the user database";
  const std::string expectedHome = expected->pw_dir != nullptr ? expected->pw_dir : "";
  const auto entry = lookUpRealUser();
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->home.value_or(""), expectedHome);
}

}  // namespace
}  // namespace skiffwise
