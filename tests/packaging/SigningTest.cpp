/*
 * Checks the signing commands that a dry run prints for an extension bundle, without signing
 * anything. One test runs the build's own sign command and checks every word, and another checks
 * the order and options for nested code. The last calls the script directly, so that it can vary
 * the identity. runDry() turns the printed lines back into words, and in each signing command the
 * last word is the path being signed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/HostBundleIdentifier.h"
#include "tests/TemporaryDirectory.h"
#include "tests/packaging/DryRun.h"

namespace skiffwise {
namespace {

using Command = std::vector<std::string>;

class Signing : public testing::Test {
 protected:
  // Everything in inside is made as an empty folder, even a .dylib, so the script has to know
  // nested code by its name and place and not by its content.
  std::string makeBundle(const std::vector<std::string>& inside = {}) {
    std::filesystem::create_directories(appex / "Contents/MacOS");
    for (const auto& path : inside) std::filesystem::create_directories(appex / path);
    return appex.string();
  }

  TemporaryDirectory scratch;
  const std::filesystem::path appex = scratch.path() / "SkiffwiseSync.appex";
};

// With nothing nested, exactly one command is expected.
TEST_F(Signing, TheBuildSignsTheBundleWithItsIdentifierEntitlementsAndHardenedRuntime) {
  const std::string bundle = makeBundle();
  const auto run = runDry({SKIFFWISE_SIGN_COMMAND, "--dry-run", bundle});
  ASSERT_EQ(run.status, 0) << run.err;
  Command expected = {"codesign", "--force", "--sign", SKIFFWISE_SIGNING_IDENTITY};
  // The macro is a string literal, and the string_view makes this compare text and not pointers.
  if (std::string_view(SKIFFWISE_SIGNING_IDENTITY) != "-") expected.push_back("--timestamp");
  expected.insert(expected.end(), {"--identifier", std::string(kHostBundleIdentifier) + ".sync", "--options",
                                   "runtime", "--entitlements", SKIFFWISE_ENTITLEMENTS, bundle});
  EXPECT_EQ(run.commands, std::vector<Command>({expected}));
}

// A signature seals the code inside it, so signing an inner item later would break the outer one.
// Here Deep.framework comes before Helper.xpc, which holds it, and the bundle comes last. The
// .bundle under Resources is not expected among the signed paths.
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
    // The identifier and entitlements belong to the extension itself, so nested code must not get
    // them. The hardened runtime is wanted on all of it.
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

// Only a real identity can get a secure timestamp, and notarization wants
// one on every signature, nested code included.
TEST_F(Signing, IdentityIsAdHocUnlessOneIsGivenAndOnlyARealOneIsTimestamped) {
  // One nested library gives two commands per run, so the identity and timestamp are checked on
  // nested code as well as on the bundle.
  const std::string bundle = makeBundle({"Contents/Frameworks/libInner.dylib"});
  // Leaving the identity out and giving "-" must come to the same thing.
  const struct {
    std::vector<std::string> identity;
    std::string expected;
    bool timestamped;
  } cases[] = {
      {{}, "-", false},
      {{"-"}, "-", false},
      {{"Developer ID Application: Ann O'Neil (AB12CD34EF)"},
       "Developer ID Application: Ann O'Neil (AB12CD34EF)",
       true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {"/bin/bash", SKIFFWISE_SIGN_SCRIPT,   "--dry-run",
                                     bundle,      "org.example.Host.sync", "/tmp/Example.entitlements"};
    // The identity is the optional last argument, and an empty list adds none.
    argv.insert(argv.end(), c.identity.begin(), c.identity.end());
    const auto run = runDry(argv);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.commands.size(), 2u);
    EXPECT_EQ(run.commands.back().back(), bundle);
    for (const Command& command : run.commands) {
      const auto sign = std::find(command.begin(), command.end(), "--sign");
      // Both checks come before the dereference below: --sign could be missing, or be the last
      // word with no identity after it.
      ASSERT_NE(sign, command.end());
      ASSERT_NE(sign + 1, command.end());
      EXPECT_EQ(*(sign + 1), c.expected);
      EXPECT_EQ(std::count(command.begin(), command.end(), "--timestamp"), c.timestamped ? 1 : 0)
          << c.expected;
    }
  }
}

}  // namespace
}  // namespace skiffwise
