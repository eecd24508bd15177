/*
 * Reads the extension's Info.plist, the sample host's Info.plist and the extension's entitlements
 * as flat maps and compares each with a map written out here. Since whole maps are compared, a key
 * added to a file fails just as a missing or changed one does. File paths and the version come
 * from build macros and the identifier from kHostBundleIdentifier, so the plists are held to the
 * same constant that the code compiles in.
 */
#include <gtest/gtest.h>

#include <string>

#include "exchange/ExchangeDirectory.h"
#include "exchange/HostBundleIdentifier.h"
#include "tests/packaging/PropertyList.h"

namespace skiffwise {
namespace {

// Serves as a map key, and with "/0" added it names the first path in the array.
const std::string kHomeException =
    "com.apple.security.temporary-exception.files.home-relative-path.read-write";

// The identifier is the host's plus ".sync", because macOS wants an extension's identifier to
// begin with that of the app that holds it.
TEST(BundleFiles, InfoPlistHoldsExactlyTheExtensionsKeys) {
  const auto plist = readPropertyList(SKIFFWISE_INFO_PLIST);
  ASSERT_TRUE(plist);
  EXPECT_EQ(*plist, (PropertyList{
                        {"", "dict"},
                        {"CFBundleExecutable", "string:SkiffwiseSync"},
                        {"CFBundleIdentifier", "string:" + std::string(kHostBundleIdentifier) + ".sync"},
                        {"CFBundleInfoDictionaryVersion", "string:6.0"},
                        {"CFBundleName", "string:SkiffwiseSync"},
                        {"CFBundlePackageType", "string:XPC!"},
                        {"CFBundleShortVersionString", "string:" SKIFFWISE_VERSION},
                        {"CFBundleVersion", "string:" SKIFFWISE_VERSION},
                        {"LSMinimumSystemVersion", "string:26.0"},
                        {"NSExtension", "dict"},
                        {"NSExtension/NSExtensionPointIdentifier", "string:com.apple.FinderSync"},
                        {"NSExtension/NSExtensionPrincipalClass", "string:SkiffwiseSyncExtension"},
                    }));
}

// The sample host application: the extension's host, with no Dock icon.
TEST(BundleFiles, HostInfoPlistIsTheHostsWithoutADockIcon) {
  const auto plist = readPropertyList(SKIFFWISE_HOST_INFO_PLIST);
  ASSERT_TRUE(plist);
  EXPECT_EQ(*plist, (PropertyList{
                        {"", "dict"},
                        {"CFBundleExecutable", "string:Skiffwise"},
                        {"CFBundleIdentifier", "string:" + std::string(kHostBundleIdentifier)},
                        {"CFBundleInfoDictionaryVersion", "string:6.0"},
                        {"CFBundleName", "string:Skiffwise"},
                        {"CFBundlePackageType", "string:APPL"},
                        {"CFBundleShortVersionString", "string:" SKIFFWISE_VERSION},
                        {"CFBundleVersion", "string:" SKIFFWISE_VERSION},
                        {"LSMinimumSystemVersion", "string:26.0"},
                        {"LSUIElement", "true"},
                    }));
}

// A second path in the array would appear as a "/1" entry and fail here, so the sandbox cannot be
// widened without changing this test.
TEST(BundleFiles, EntitlementsAreExactlyTheSandboxAndOneHomeException) {
  const auto entitlements = readPropertyList(SKIFFWISE_ENTITLEMENTS);
  ASSERT_TRUE(entitlements);
  EXPECT_EQ(*entitlements, (PropertyList{
                               {"", "dict"},
                               {"com.apple.security.app-sandbox", "true"},
                               {kHomeException, "array"},
                               {kHomeException + "/0", "string:/Library/Application Support/Skiffwise/"},
                           }));
}

// The sandbox must open the very folder that the extension works out.
TEST(BundleFiles, HomeExceptionIsTheExchangeDirectory) {
  // With "/" as the home, the worked-out path has the home-relative form that the entitlement
  // uses.
  const auto entitlements = readPropertyList(SKIFFWISE_ENTITLEMENTS);
  ASSERT_TRUE(entitlements);
  EXPECT_EQ(entitlements->at(kHomeException + "/0"), "string:" + macExchangeDirectoryPath("/"));
}

}  // namespace
}  // namespace skiffwise
