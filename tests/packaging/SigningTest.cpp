#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "extension/HostBundleIdentifier.h"
#include "tests/TemporaryDirectory.h"
#include "tests/packaging/DryRun.h"

namespace skiffwise {
namespace {

using Command = std::vector<std::string>;

class Signing : public testing::Test {
 protected:
  std::string makeBundle(const std::vector<std::string>& inside = {}) {
    std::filesystem::create_directories(appex / "Contents/MacOS");
    for (const auto& path : inside) std::filesystem::create_directories(appex / path);
    return appex.string();
  }

  TemporaryDirectory scratch;
  const std::filesystem::path appex = scratch.path() / "SkiffwiseSync.appex";
};

TEST_F(Signing, TheBuildSignsTheBundleWithItsIdentifierEntitlementsAndHardenedRuntime) {
  const std::string bundle = makeBundle();
  const auto run = runDry({SKIFFWISE_SIGN_COMMAND, "--dry-run", bundle});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.commands,
            std::vector<Command>({{"codesign", "--force", "--sign", SKIFFWISE_SIGNING_IDENTITY,
                                   "--identifier", std::string(kHostBundleIdentifier) + ".sync", "--options",
                                   "runtime", "--entitlements", SKIFFWISE_ENTITLEMENTS, bundle}}));
}

TEST_F(Signing, NestedCodeIsSignedBeforeWhatHoldsIt) {
  const std::string bundle = makeBundle({"Contents/Frameworks/libInner.dylib",
                                         "Contents/PlugIns/Helper.xpc/Contents/Frameworks/Deep.framework",
                                         "Contents/Resources/NotCode.bundle"});
  const auto run = runDry({SKIFFWISE_SIGN_COMMAND, "--dry-run", bundle});
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<std::string> signedInOrder;
  for (const Command& command : run.commands) {
    ASSERT_FALSE(command.empty());
    signedInOrder.push_back(command.back());
    const bool outermost = command.back() == bundle;
    EXPECT_EQ(std::count(command.begin(), command.end(), "--entitlements"), outermost ? 1 : 0);
    EXPECT_EQ(std::count(command.begin(), command.end(), "--identifier"), outermost ? 1 : 0);
    EXPECT_EQ(std::count(command.begin(), command.end(), "runtime"), 1);
  }
  EXPECT_EQ(signedInOrder, std::vector<std::string>({
                               bundle + "/Contents/Frameworks/libInner.dylib",
                               bundle + "/Contents/PlugIns/Helper.xpc/Contents/Frameworks/Deep.framework",
                               bundle + "/Contents/PlugIns/Helper.xpc",
                               bundle,
                           }));
}

TEST_F(Signing, IdentityIsAdHocUnlessOneIsGiven) {
  const std::string bundle = makeBundle();
  const struct {
    std::vector<std::string> identity;
    std::string expected;
  } cases[] = {
      {{}, "-"},
      {{"Developer ID Application: Ann O'Neil (AB12CD34EF)"},
       "Developer ID Application: Ann O'Neil (AB12CD34EF)"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {"/bin/bash", SKIFFWISE_SIGN_SCRIPT,   "--dry-run",
                                     bundle,      "org.example.Host.sync", "/tmp/Example.entitlements"};
    argv.insert(argv.end(), c.identity.begin(), c.identity.end());
    const auto run = runDry(argv);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.commands.size(), 1u);
    const Command& command = run.commands.front();
    const auto sign = std::find(command.begin(), command.end(), "--sign");
    ASSERT_NE(sign, command.end());
    ASSERT_NE(sign + 1, command.end());
    EXPECT_EQ(*(sign + 1), c.expected);
    EXPECT_EQ(command.back(), bundle);
  }
}

}  // namespace
}  // namespace skiffwise
