#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "tests/host/doctor/StubbedMac.h"

namespace skiffwise {
namespace {

using namespace std::chrono_literals;

// text with "<bundle>" and "<apps>" standing for the paths on mac.
std::string expanded(std::string text, const StubbedMac& mac) {
  for (const auto& [mark, path] : {std::pair<std::string, std::string>{"<bundle>", mac.bundle()},
                                   std::pair<std::string, std::string>{"<apps>", mac.applications()}}) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size())) {
      text.replace(at, mark.size(), path);
    }
  }
  return text;
}

TEST(MacChecksTest, AHealthyMacPassesEveryCheck) {
  StubbedMac mac;
  const auto output = mac.runDoctorOnBundle();
  EXPECT_EQ(output,
            "ok: exchange directory: " + mac.exchange().string() + "/\n" +
                expanded("ok: Requests folder: none yet; the extension makes it with the first request\n"
                         "ok: Taken and Rejected folders: the user's own where present; skiffwise-host take "
                         "makes them when needed\n"
                         "ok: snapshot: menu: 2 destinations, depth 2, generated 2026-12-18T09:00:00Z\n"
                         "ok: requests: none waiting\n"
                         "ok: temporary files: none stale\n"
                         "ok: Taken folders: none whose taker died\n"
                         "ok: extension bundle: <bundle>\n"
                         "ok: property list: a Finder Sync extension whose principal class is "
                         "SkiffwiseSyncExtension\n"
                         "ok: signature: codesign --verify --strict accepts it\n"
                         "ok: signing identifier: com.skiffwise.Skiffwise.sync\n"
                         "ok: hardened runtime: flags 0x10002(adhoc,runtime)\n"
                         "ok: entitlements: the app sandbox, and read and write in "
                         "~/Library/Application Support/Skiffwise/\n"
                         "ok: registration: com.skiffwise.Skiffwise.sync is registered and enabled\n"
                         "ok: rejections: none in the last hour of the system log\n",
                         mac));
  EXPECT_EQ(mac.status(), 0);
}

TEST(MacChecksTest, WithoutFixItOnlyLooks) {
  StubbedMac mac;
  (void)mac.runDoctorOnBundle();
  EXPECT_EQ(mac.calls(),
            expanded("plutil -convert xml1 -o - <bundle>/Contents/Info.plist\n"
                     "codesign --verify --strict <bundle>\n"
                     "codesign -d --verbose=2 <bundle>\n"
                     "codesign -d --entitlements - --xml <bundle>\n"
                     "pluginkit -m -i com.skiffwise.Skiffwise.sync\n"
                     "log show --last 1h --predicate process == \"pkd\" AND (eventMessage CONTAINS "
                     "\"<bundle>\" OR eventMessage CONTAINS \"com.skiffwise.Skiffwise.sync\") "
                     "--style compact\n",
                     mac));
}

TEST(MacChecksTest, EachFaultFailsItsCheckAlone) {
  const std::string sign =
      "; sign the bundle again after its last change, as packaging/sign-extension.sh does\n";
  const std::string entitle =
      "; sign with packaging/SkiffwiseSync.entitlements, as packaging/sign-extension.sh does\n";
  const std::string exception = "com.apple.security.temporary-exception.files.home-relative-path.read-write";
  const struct {
    const char* name;
    std::function<void(const StubbedMac&)> arrange;
    std::string line;
  } cases[] = {
      {"not registered", [](const StubbedMac& mac) { mac.writeState("registration", ""); },
       "fail: registration: com.skiffwise.Skiffwise.sync is not registered; run pluginkit -a <bundle>, or "
       "skiffwise-host doctor --fix\n"},
      {"disabled", [](const StubbedMac& mac) { mac.writeState("registration", "-"); },
       "fail: registration: com.skiffwise.Skiffwise.sync is registered but disabled; run pluginkit -e use -i "
       "com.skiffwise.Skiffwise.sync, or skiffwise-host doctor --fix\n"},
      {"of another election", [](const StubbedMac& mac) { mac.writeState("registration", "="); },
       "fail: registration: pluginkit shows it neither enabled (+) nor disabled (-): =    "
       "com.skiffwise.Skiffwise.sync(1.0); run pluginkit -m -v -i com.skiffwise.Skiffwise.sync to see every "
       "copy registered, and remove the others\n"},
      {"a bad signature",
       [](const StubbedMac& mac) {
         mac.writeState("refusal", mac.bundle().string() +
                                       ": invalid signature (code or signature have been modified)\n"
                                       "In architecture: arm64");
       },
       "fail: signature: <bundle>: invalid signature (code or signature have been modified)" + sign},
      {"another identifier", [](const StubbedMac& mac) { mac.writeState("identifier", "SkiffwiseSync"); },
       "fail: signing identifier: it is SkiffwiseSync, not com.skiffwise.Skiffwise.sync; sign with "
       "--identifier "
       "com.skiffwise.Skiffwise.sync, as packaging/sign-extension.sh does\n"},
      {"no hardened runtime", [](const StubbedMac& mac) { mac.writeState("flags", "0x2(adhoc)"); },
       "fail: hardened runtime: the signature's flags are 0x2(adhoc), without runtime; sign with --options "
       "runtime, as packaging/sign-extension.sh does\n"},
      {"a missing sandbox entitlement",
       [&](const StubbedMac& mac) {
         mac.writeState("entitlements.plist",
                        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" + exception +
                            "</key><array><string>/Library/Application Support/Skiffwise/"
                            "</string></array></dict></plist>");
       },
       "fail: entitlements: com.apple.security.app-sandbox is missing: plug-ins must be sandboxed" + entitle},
      {"no entitlements", [](const StubbedMac& mac) { mac.writeState("entitlements.plist", ""); },
       "fail: entitlements: the signature carries none: plug-ins must be sandboxed" + entitle},
      {"an entitlement more and another path",
       [&](const StubbedMac& mac) {
         mac.writeState("entitlements.plist",
                        "<plist><dict><key>com.apple.security.app-sandbox</key><true/><key>" + exception +
                            "</key><array><string>/Library/</string></array>"
                            "<key>com.apple.security.network.client</key><true/></dict></plist>");
       },
       "fail: entitlements: " + exception +
           " is not the one path /Library/Application Support/Skiffwise/, more than the two: "
           "com.apple.security.network.client" +
           entitle},
      {"another extension point and principal class",
       [](const StubbedMac& mac) {
         writeFile(mac.bundle() / "Contents/Info.plist",
                   "<plist><dict><key>NSExtension</key><dict><key>NSExtensionPointIdentifier</key>"
                   "<string>com.apple.share-services</string><key>NSExtensionPrincipalClass</key>"
                   "<string>SkiffwiseSync.SkiffwiseSyncExtension</string></dict></dict></plist>");
       },
       "fail: property list: NSExtensionPointIdentifier is com.apple.share-services, not "
       "com.apple.FinderSync, "
       "NSExtensionPrincipalClass is SkiffwiseSync.SkiffwiseSyncExtension, not SkiffwiseSyncExtension; "
       "rebuild "
       "the bundle with packaging/Info.plist.in, or reinstall the host application\n"},
      {"a rejection in the log",
       [](const StubbedMac& mac) {
         const auto b = mac.bundle().string();
         mac.writeState("log",
                        "2026-12-18 09:00:00.000 Df pkd[412:5021] [com.apple.pluginkit:annotation] Ignoring "
                        "mis-configured plugin at [" +
                            b +
                            "]: plug-ins must be sandboxed\n"
                            "2026-12-18 09:00:01.000 Df pkd[412:5021] Discovered plug-in at " +
                            b);
       },
       "fail: rejections: the plug-in daemon turned the extension down 1 time in the last hour; mend what "
       "the "
       "lines name, then register the bundle again with pluginkit -a <bundle>\n"
       "    2026-12-18 09:00:00.000 Df pkd[412:5021] [com.apple.pluginkit:annotation] Ignoring "
       "mis-configured "
       "plugin at [<bundle>]: plug-ins must be sandboxed\n"},
  };
  for (const auto& fault : cases) {
    SCOPED_TRACE(fault.name);
    StubbedMac mac;
    const auto healthy = mac.runDoctorOnBundle();
    fault.arrange(mac);
    const auto output = mac.runDoctorOnBundle();
    EXPECT_NE(output.find(expanded(fault.line, mac)), std::string::npos) << output;
    EXPECT_EQ(mac.status(), 1);
    std::size_t changed = 0;
    for (std::size_t at = 0; at < healthy.size(); at = healthy.find('\n', at) + 1) {
      if (output.find(healthy.substr(at, healthy.find('\n', at) - at + 1)) == std::string::npos) ++changed;
    }
    EXPECT_EQ(changed, 1u) << output;
  }
}

TEST(MacChecksTest, ACommandThatHangsFailsItsCheckAtTheLimit) {
  StubbedMac mac;
  mac.writeTool("pluginkit", "/bin/sleep 60");
  const auto output = mac.runDoctor(mac.bundle().string(), false, 1s);
  EXPECT_NE(
      output.find("fail: registration: pluginkit -m -i com.skiffwise.Skiffwise.sync did not finish within "
                  "1 s; run it by hand to see why\n"),
      std::string::npos)
      << output;
  EXPECT_NE(output.find("ok: rejections:"), std::string::npos) << output;
  EXPECT_EQ(mac.status(), 1);
}

TEST(MacChecksTest, AnAbsentToolSkipsTheChecksThatNeedIt) {
  StubbedMac mac;
  for (const char* tool : {"plutil", "codesign", "pluginkit", "log"})
    std::filesystem::remove(mac.stubs() / tool);
  const auto output = mac.runDoctorOnBundle();
  EXPECT_NE(output.find("ok: extension bundle: " + mac.bundle().string() +
                        "\n"
                        "skip: property list: plutil not found\n"
                        "skip: signature: codesign not found\n"
                        "skip: signing identifier: codesign not found\n"
                        "skip: hardened runtime: codesign not found\n"
                        "skip: entitlements: codesign not found\n"
                        "skip: registration: pluginkit not found\n"
                        "skip: rejections: log not found\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(mac.status(), 0);
}

TEST(MacChecksTest, FixRegistersOrEnablesAndNothingElse) {
  const std::string enable = "pluginkit -e use -i com.skiffwise.Skiffwise.sync";
  const struct {
    const char* registration;
    bool enablingFails;
    std::string mends;
    std::string line;
  } cases[] = {
      {"", false, "pluginkit -a <bundle>\n" + enable + "\n",
       "ok: registration: com.skiffwise.Skiffwise.sync is registered and enabled after pluginkit -a "
       "<bundle>, "
       "then " +
           enable + "\n"},
      {"-", false, enable + "\n",
       "ok: registration: com.skiffwise.Skiffwise.sync is registered and enabled after " + enable + "\n"},
      {"+", false, "", "ok: registration: com.skiffwise.Skiffwise.sync is registered and enabled\n"},
      // Tried once; the failure says it was.
      {"-", true, enable + "\n",
       "fail: registration: com.skiffwise.Skiffwise.sync is registered but disabled after " + enable +
           "; run " + enable + ", or skiffwise-host doctor --fix\n"},
  };
  for (const auto& fix : cases) {
    SCOPED_TRACE(std::string("registration \"") + fix.registration + "\"");
    StubbedMac mac;
    mac.writeState("registration", fix.registration);
    if (fix.enablingFails) mac.writeState("enabling-fails", "");
    const auto output = mac.runDoctorOnBundle(true);
    EXPECT_NE(output.find(expanded(fix.line, mac)), std::string::npos) << output;
    std::string mends;
    std::istringstream calls(mac.calls());
    for (std::string call; std::getline(calls, call);) {
      if (call.starts_with("pluginkit") && !call.starts_with("pluginkit -m")) mends += call + "\n";
    }
    EXPECT_EQ(mends, expanded(fix.mends, mac));
    EXPECT_EQ(mac.status(), fix.enablingFails ? 1 : 0);
  }
}

TEST(MacChecksTest, WithoutBundleItTakesTheOneInTheApplicationsFolder) {
  const struct {
    const char* name;
    std::function<void(const StubbedMac&)> arrange;
    std::string line;
  } cases[] = {
      {"one", [](const StubbedMac&) {}, "ok: extension bundle: <bundle>\n"},
      {"none",
       [](const StubbedMac& mac) { std::filesystem::remove_all(mac.applications() / "Skiffwise.app"); },
       "fail: extension bundle: no application in <apps> holds Contents/PlugIns/SkiffwiseSync.appex; install "
       "the "
       "host application in <apps>, or name the extension bundle with --bundle PATH\n"
       "fail: registration: com.skiffwise.Skiffwise.sync is registered but disabled; run pluginkit -e use "
       "-i "},
      {"two",
       [](const StubbedMac& mac) {
         std::filesystem::create_directories(mac.applications() /
                                             "Old Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex");
       },
       "fail: extension bundle: several applications hold it: <apps>/Old Skiffwise.app/Contents/PlugIns/"
       "SkiffwiseSync.appex, <bundle>; keep one host application, or name the extension bundle with --bundle "
       "PATH\n"},
      {"a file named like it",
       [](const StubbedMac& mac) {
         std::filesystem::remove_all(mac.bundle());
         writeFile(mac.bundle(), "");
       },
       "fail: extension bundle: no application in <apps> holds Contents/PlugIns/SkiffwiseSync.appex;"},
  };
  for (const auto& found : cases) {
    SCOPED_TRACE(found.name);
    StubbedMac mac;
    mac.writeState("registration", "-");
    found.arrange(mac);
    const auto output = mac.runDoctor(std::nullopt);
    EXPECT_NE(output.find(expanded(found.line, mac)), std::string::npos) << output;
  }
}

TEST(MacChecksTest, ANamedBundleThatIsNoFolderFails) {
  StubbedMac mac;
  const auto missing = (mac.applications() / "Missing.appex").string();
  const auto output = mac.runDoctor(missing);
  EXPECT_NE(output.find("fail: extension bundle: " + missing + ": "), std::string::npos) << output;
  EXPECT_NE(output.find("; name the extension bundle with --bundle PATH\n"
                        "ok: registration: com.skiffwise.Skiffwise.sync is registered and enabled\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(mac.status(), 1);
}

}  // namespace
}  // namespace skiffwise
