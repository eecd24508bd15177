/*
 * Runs the doctor against an imitation Mac and compares three results with what is expected: the
 * lines it prints, the commands it called and its exit status. A new StubbedMac is healthy, so a
 * test spoils it first, through writeState, writeTool or changes to its folders, and runs the
 * doctor afterwards. Expected text holds path markers, which expanded() fills in from the same
 * StubbedMac that produced the output. A failed check makes the status 1, while passed and skipped
 * checks leave it at 0. For runs with --fix, the recorded calls are narrowed to the pluginkit
 * commands that are not a look with -m.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "tests/host/doctor/StubbedMac.h"

namespace skiffwise {
namespace {

using namespace std::chrono_literals;

// text with "<bundle>", "<apps>" and "<user apps>" standing for the paths on
// mac.
std::string expanded(std::string text, const StubbedMac& mac) {
  // The pairs are spelled out as strings so that the filesystem paths convert on the way in, and
  // mark.size() and path.size() count characters for the replacement below.
  for (const auto& [mark, path] :
       {std::pair<std::string, std::string>{"<bundle>", mac.bundle()},
        std::pair<std::string, std::string>{"<apps>", mac.applications()},
        std::pair<std::string, std::string>{"<user apps>", mac.userApplications()}}) {
    // The search goes on behind the path just put in, not at its start. A path that itself held
    // the marker would otherwise be expanded without end. Text that lacks the marker skips the
    // loop and stays as it is.
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + path.size())) {
      text.replace(at, mark.size(), path);
    }
  }
  return text;
}

// Compares the whole output, so an additional line, a missing one or a change of order fails here.
// The other tests mostly search for a fragment and would let such a change pass.
TEST(MacChecksTest, AHealthyMacPassesEveryCheck) {
  StubbedMac mac;
  const auto output = mac.runDoctorOnBundle();
  // The exchange directory has no marker in expanded(), so its line is put together by hand, with
  // the trailing slash that the doctor prints.
  EXPECT_EQ(output,
            "ok: exchange directory: " + mac.exchange().string() + "/\n" +
                expanded("ok: Requests folder: none yet; the extension makes it with the first request\n"
                         "ok: Taken and Rejected folders: the user's own where present; skiffwise-host take "
                         "makes them when needed\n"
                         "ok: snapshot: menu: 2 destinations, depth 2, generated 2026-12-18T09:00:00Z\n"
                         "ok: requests: none waiting\n"
                         "ok: unreadable requests: none\n"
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
  // "none" and "none yet" lines count as passed, so a Mac on which nothing has been requested yet
  // still gives 0.
  EXPECT_EQ(mac.status(), 0);
}

// Without --fix the only pluginkit call is the look with -m. The whole list of calls is compared,
// so a new command, a second look or another order has to be entered here on purpose. The output
// is dropped because the healthy test already covers it.
TEST(MacChecksTest, WithoutFixItOnlyLooks) {
  StubbedMac mac;
  (void)mac.runDoctorOnBundle();
  // The recorded calls show the arguments joined by spaces without shell quoting: the predicate is
  // one argument to log, and the quotes seen in it belong to the predicate itself.
  EXPECT_EQ(mac.calls(),
            expanded("plutil -convert xml1 -o - <bundle>/Contents/Info.plist\n"
                     "codesign --verify --strict <bundle>\n"
                     "codesign -d --verbose=2 <bundle>\n"
                     "codesign -d --entitlements - --xml <bundle>\n"
                     "pluginkit -m -A -D -v -i com.skiffwise.Skiffwise.sync\n"
                     "log show --last 1h --predicate process == \"pkd\" AND (eventMessage CONTAINS "
                     "\"SkiffwiseSync.appex\" OR eventMessage CONTAINS \"com.skiffwise.Skiffwise.sync\") "
                     "--style compact\n",
                     mac));
}

// Each row breaks one thing on a healthy Mac and has to turn exactly one line of the healthy
// output into a failure. A fault that spilled over into a second check would be caught by the
// count at the end, even if the expected line were present.
TEST(MacChecksTest, EachFaultFailsItsCheckAlone) {
  // This advice ends the first line of a failure. It carries the newline itself, so that rows can
  // append the indented detail lines straight after it.
  const std::string sign =
      "; sign the bundle again after its last change, as packaging/sign-extension.sh does\n";
  const std::string entitle =
      "; sign with packaging/SkiffwiseSync.entitlements, as packaging/sign-extension.sh does\n";
  // Two arrange functions below capture this string by reference, so it has to be declared before
  // the table and outlive it.
  const std::string exception = "com.apple.security.temporary-exception.files.home-relative-path.read-write";
  const struct {
    const char* name;
    std::function<void(const StubbedMac&)> arrange;
    // May span several output lines, since it is searched for as one piece of text. Markers are
    // still unexpanded here, because the StubbedMac that knows the paths is made later, in the
    // loop.
    std::string line;
  } cases[] = {
      {"not registered", [](const StubbedMac& mac) { mac.writeState("registration", ""); },
       "fail: registration: com.skiffwise.Skiffwise.sync is not registered; run pluginkit -a <bundle>, or "
       "skiffwise-host doctor --fix\n"},
      {"disabled", [](const StubbedMac& mac) { mac.writeState("registration", "-"); },
       "fail: registration: com.skiffwise.Skiffwise.sync is registered but disabled; run pluginkit -e use -i "
       "com.skiffwise.Skiffwise.sync, or skiffwise-host doctor --fix\n"},
      {"a bad signature",
       [](const StubbedMac& mac) {
         // The refusal has two lines. The first is quoted within the failure and followed by the
         // advice, and the second moves below it with an indent of four spaces, so the advice is
         // not buried behind the details.
         mac.writeState("refusal", mac.bundle().string() +
                                       ": invalid signature (code or signature have been modified)\n"
                                       "In architecture: arm64");
       },
       "fail: signature: <bundle>: invalid signature (code or signature have been modified)" + sign +
           "    In architecture: arm64\n"},
      {"a sealed resource changed",
       [](const StubbedMac& mac) {
         // The bundle's path occurs twice in this refusal, once in the first line and once in the
         // detail, and so does the marker in the expected text. expanded() has to replace both.
         mac.writeState("refusal", mac.bundle().string() +
                                       ": a sealed resource is missing or invalid\n"
                                       "file modified: " +
                                       mac.bundle().string() + "/Contents/Resources/menu.png");
       },
       "fail: signature: <bundle>: a sealed resource is missing or invalid" + sign +
           "    file modified: <bundle>/Contents/Resources/menu.png\n"},
      {"nested code unsigned",
       [](const StubbedMac& mac) {
         mac.writeState("refusal", mac.bundle().string() +
                                       ": code object is not signed at all\n"
                                       "In subcomponent: " +
                                       mac.bundle().string() + "/Contents/Frameworks/libInner.dylib");
       },
       "fail: signature: <bundle>: code object is not signed at all" + sign +
           "    In subcomponent: <bundle>/Contents/Frameworks/libInner.dylib\n"},
      {"entitlements that the system ignores",
       [](const StubbedMac& mac) {
         // The warning comes with an Executable= line before it, as codesign prints both. The
         // failure has to quote the warning directly after "codesign: ", so the first line must be
         // passed over. The entitlements themselves stay in order here: the warning alone is
         // enough to fail the check.
         mac.writeState("entitlements-warning",
                        "Executable=" + mac.bundle().string() +
                            "/Contents/MacOS/SkiffwiseSync\n"
                            "warning: binary contains an invalid entitlements blob. The OS will ignore these "
                            "entitlements.");
       },
       "fail: entitlements: codesign: warning: binary contains an invalid entitlements blob. The OS will "
       "ignore these entitlements." +
           entitle},
      {"a property list that plutil cannot read",
       [](const StubbedMac& mac) {
         // A complaint from plutil takes the place of the comparison of keys, since there is no
         // list to compare. It fails the property list check alone and leaves the signature checks
         // as they were.
         mac.writeState("plutil-complaint", mac.bundle().string() +
                                                "/Contents/Info.plist: Property List error: Unexpected "
                                                "character b at line 1 / JSON error: JSON text did not start "
                                                "with array or object");
       },
       "fail: property list: plutil cannot read it: <bundle>/Contents/Info.plist: Property List error: "
       "Unexpected character b at line 1 / JSON error: JSON text did not start with array or object; rebuild "
       "the bundle with packaging/Info.plist.in, or reinstall the host application\n"},
      {"another identifier", [](const StubbedMac& mac) { mac.writeState("identifier", "SkiffwiseSync"); },
       "fail: signing identifier: it is SkiffwiseSync, not com.skiffwise.Skiffwise.sync; sign with "
       "--identifier "
       "com.skiffwise.Skiffwise.sync, as packaging/sign-extension.sh does\n"},
      {"no hardened runtime", [](const StubbedMac& mac) { mac.writeState("flags", "0x2(adhoc)"); },
       "fail: hardened runtime: the signature's flags are 0x2(adhoc), without runtime; sign with --options "
       "runtime, as packaging/sign-extension.sh does\n"},
      {"a missing sandbox entitlement",
       [&](const StubbedMac& mac) {
         // The exception is present with the right path, so the missing sandbox is the one thing
         // reported. Were the path wrong as well, the expected line would no longer match.
         mac.writeState("entitlements.txt", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" +
                                                exception +
                                                "</key><array><string>/Library/Application Support/Skiffwise/"
                                                "</string></array></dict></plist>");
       },
       "fail: entitlements: com.apple.security.app-sandbox is missing: plug-ins must be sandboxed" + entitle},
      {"no entitlements", [](const StubbedMac& mac) { mac.writeState("entitlements.txt", ""); },
       "fail: entitlements: the signature carries none: plug-ins must be sandboxed" + entitle},
      {"an entitlement more and another path",
       [&](const StubbedMac& mac) {
         // Two deviations in one signature: the path is /Library/ instead of the Skiffwise folder,
         // and there is a third key. Both land in a single failure, joined by a comma, so the
         // count of changed lines stays at 1.
         mac.writeState("entitlements.txt",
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
         // This row changes the bundle's own file instead of a state, so it also shows that the
         // property list is read from the bundle. Both wrong values are named in one line, the
         // extension point first.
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
         // Kept in a variable because the path goes into both log lines below.
         const auto b = mac.bundle().string();
         // Both lines name the bundle, but only the first is a rejection. The expected count is
         // therefore 1 time, and the line about the discovery must not be counted along with it.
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
      {"a rejection over several lines, its identifier redacted",
       [](const StubbedMac& mac) {
         // One log entry spread over three lines. The first names neither the identifier nor the
         // path, and the path follows on an indented line, so the lines have to be joined before
         // they are judged. They count as one rejection. Each gets four more spaces in the output,
         // which makes eight for the two that were indented already.
         mac.writeState("log",
                        "2026-12-18 09:00:00.000 E  pkd[412:5021] [<private>(<private>)] rejecting; "
                        "Ignoring mis-configured plugin at\n"
                        "    [" +
                            mac.bundle().string() +
                            "]:\n"
                            "    plug-ins must be sandboxed");
       },
       "fail: rejections: the plug-in daemon turned the extension down 1 time in the last hour; mend what "
       "the lines name, then register the bundle again with pluginkit -a <bundle>\n"
       "    2026-12-18 09:00:00.000 E  pkd[412:5021] [<private>(<private>)] rejecting; Ignoring "
       "mis-configured plugin at\n"
       "        [<bundle>]:\n"
       "        plug-ins must be sandboxed\n"},
  };
  for (const auto& fault : cases) {
    SCOPED_TRACE(fault.name);
    StubbedMac mac;
    // The healthy output comes from the same StubbedMac, before the fault. Taken from another one,
    // its paths might differ and lines would count as changed without a fault.
    const auto healthy = mac.runDoctorOnBundle();
    fault.arrange(mac);
    const auto output = mac.runDoctorOnBundle();
    // Looks for the exact failure, on top of the count below. The count alone would accept a
    // failure with the wrong text.
    EXPECT_NE(output.find(expanded(fault.line, mac)), std::string::npos) << output;
    EXPECT_EQ(mac.status(), 1);
    std::size_t changed = 0;
    // Steps from line to line: at is the start of a line, and the next start is one past its
    // newline. In "ok: a\nok: b\n" it takes the values 0, 6 and 12, and stops at 12, the size. The
    // text has to end in a newline, because npos + 1 is 0 and would start the walk again.
    for (std::size_t at = 0; at < healthy.size(); at = healthy.find('\n', at) + 1) {
      // The newline is part of what is searched for, hence the + 1. Without it, a line that had
      // merely grown at its end would still be found and pass as unchanged.
      if (output.find(healthy.substr(at, healthy.find('\n', at) - at + 1)) == std::string::npos) ++changed;
    }
    // Exactly one: 0 would mean that the fault left the healthy lines as they were, and 2 that it
    // reached another check.
    EXPECT_EQ(changed, 1u) << output;
  }
}

TEST(MacChecksTest, ACommandThatHangsFailsItsCheckAtTheLimit) {
  StubbedMac mac;
  // The stub sleeps far longer than the limit of 1 s given below, so the test ends soon only if
  // the doctor stops waiting for it.
  mac.writeTool("pluginkit", "/bin/sleep 60");
  const auto output = mac.runDoctor(mac.bundle().string(), false, 1s);
  EXPECT_NE(
      output.find(
          "fail: registration: pluginkit -m -A -D -v -i com.skiffwise.Skiffwise.sync did not finish within "
          "1 s; run it by hand to see why\n"),
      std::string::npos)
      << output;
  // The rejections come after the registration, so this line shows that the run goes on past a
  // command that timed out.
  EXPECT_NE(output.find("ok: rejections:"), std::string::npos) << output;
  EXPECT_EQ(mac.status(), 1);
}

// A missing tool says nothing about the bundle, so its checks are skipped, not failed, and the
// status stays 0. Four absent tools skip seven checks, because the signature, signing identifier,
// hardened runtime and entitlements all rest on codesign. The check of the bundle's folder needs
// none of them and still passes.
TEST(MacChecksTest, AnAbsentToolSkipsTheChecksThatNeedIt) {
  StubbedMac mac;
  for (const char* tool : {"plutil", "codesign", "pluginkit", "log"})
    std::filesystem::remove(mac.stubs() / tool);
  const auto output = mac.runDoctorOnBundle();
  EXPECT_NE(output.find("ok: extension bundle: " + mac.bundle().string() +
                        "\n"
                        "skip: property list: plutil not installed\n"
                        "skip: signature: codesign not installed\n"
                        "skip: signing identifier: codesign not installed\n"
                        "skip: hardened runtime: codesign not installed\n"
                        "skip: entitlements: codesign not installed\n"
                        "skip: registration: pluginkit not installed\n"
                        "skip: rejections: log not installed\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(mac.status(), 0);
}

// Compares the commands that change something with the state they start from: "" needs registering
// and then enabling, "-" only enabling, and "+" nothing.
TEST(MacChecksTest, FixRegistersOrEnablesAndNothingElse) {
  const std::string enable = "pluginkit -e use -i com.skiffwise.Skiffwise.sync";
  const struct {
    // The mark that pluginkit shows for the bundle. An empty string means that it is not
    // registered at all.
    const char* registration;
    bool enablingFails;
    // The changing commands in the order they must run, one a line. Registering comes before
    // enabling, since there is nothing to enable until then.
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
      // Tried once; the failure says it was, and names the next step.
      {"-", true, enable + "\n",
       "fail: registration: com.skiffwise.Skiffwise.sync is registered but disabled after " + enable +
           "; switch it on in System Settings > General > Login Items & Extensions > File Providers / "
           "Finder; should it not stay on, mend what the rejections below name\n"},
  };
  for (const auto& fix : cases) {
    // The mark goes into the trace in quotes, so that the row with the empty one can still be told
    // apart.
    SCOPED_TRACE(std::string("registration \"") + fix.registration + "\"");
    StubbedMac mac;
    mac.writeState("registration", fix.registration);
    // This state has no text, so writing it is itself the signal. It must not be written for the
    // other rows, not even empty.
    if (fix.enablingFails) mac.writeState("enabling-fails", "");
    const auto output = mac.runDoctorOnBundle(true);
    EXPECT_NE(output.find(expanded(fix.line, mac)), std::string::npos) << output;
    std::string mends;
    std::istringstream calls(mac.calls());
    for (std::string call; std::getline(calls, call);) {
      // Leaves out only the looks with -m. Other pluginkit calls are kept, -r included, so an
      // unwanted removal would show up in the comparison below.
      if (call.starts_with("pluginkit") && !call.starts_with("pluginkit -m")) mends += call + "\n";
    }
    EXPECT_EQ(mends, expanded(fix.mends, mac));
    // With --fix the status tells the state afterwards: a fault that was mended gives 0, and one
    // that remains gives 1.
    EXPECT_EQ(mac.status(), fix.enablingFails ? 1 : 0);
  }
}

// The pluginkit -a and -e that --fix ran, one a line; it never runs -r.
std::string mendsRun(const StubbedMac& mac) {
  std::string mends;
  std::istringstream calls(mac.calls());
  for (std::string call; std::getline(calls, call);) {
    // Selects by what to leave out, not by -a and -e. A -r would therefore end up in the result
    // and fail the comparison in the calling test.
    if (call.starts_with("pluginkit") && !call.starts_with("pluginkit -m")) mends += call + "\n";
  }
  return mends;
}

// The first column of pluginkit -m: the user's election (pluginkit(8)).
TEST(MacChecksTest, EachElectionHasItsVerdictMendAndFix) {
  // Each mark is tried twice, without --fix for the verdict and the advice, and with --fix for the
  // commands and the line that follows them.
  const std::string id = "com.skiffwise.Skiffwise.sync";
  const std::string enable = "pluginkit -e use -i " + id;
  const std::string run = "; run " + enable + ", or skiffwise-host doctor --fix\n";
  const struct {
    // A single space is a mark of its own, registered but not yet decided on by the user. It must
    // not be trimmed to "", which means not registered.
    const char* mark;
    std::string line;
    // Empty where --fix has to keep its hands off: "+" and "!" need nothing, and "=" is a failure
    // whose cure is removing another copy, which is left to the user.
    std::string fixes;
  } cases[] = {
      {"+", "ok: registration: " + id + " is registered and enabled\n", ""},
      {"!", "ok: registration: " + id + " is registered and in use for debugging (!)\n", ""},
      {"-", "fail: registration: " + id + " is registered but disabled" + run, enable + "\n"},
      {"?", "fail: registration: " + id + " is registered but pluginkit knows no election for it (?)" + run,
       enable + "\n"},
      {" ", "fail: registration: " + id + " is registered but nobody has enabled it yet" + run,
       enable + "\n"},
      {"=",
       "fail: registration: " + id +
           " is registered but another copy of it is used (=); find it with pluginkit -m -A -D -v -i " + id +
           ", remove it with pluginkit -r <its path>, then register this one with pluginkit -a\n",
       ""},
  };
  for (const auto& election : cases) {
    SCOPED_TRACE(std::string("mark \"") + election.mark + "\"");
    StubbedMac mac;
    mac.writeState("registration", election.mark);
    EXPECT_NE(mac.runDoctorOnBundle().find(election.line), std::string::npos);
    // The expected status follows from the line itself, so a new row needs no separate value, but
    // its line has to start with "ok" or "fail".
    EXPECT_EQ(mac.status(), election.line.starts_with("ok") ? 0 : 1);
    // Even a verdict that names a command to run must not have run it.
    EXPECT_EQ(mendsRun(mac), "");

    // A second StubbedMac, so that the calls and state of the run without --fix cannot mix with
    // those of the run with it.
    StubbedMac fixed;
    fixed.writeState("registration", election.mark);
    const auto output = fixed.runDoctorOnBundle(true);
    EXPECT_EQ(mendsRun(fixed), election.fixes);
    // With nothing to mend, --fix prints the same line as before. For "=" that is the same
    // failure. The marks "-", "?" and " " all end up enabled, with the command that did it named.
    const std::string expected =
        election.fixes.empty()
            ? election.line
            : "ok: registration: " + id + " is registered and enabled after " + enable + "\n";
    EXPECT_NE(output.find(expected), std::string::npos) << output;
  }
}

// Where pluginkit says so, and with which status, varies.
TEST(MacChecksTest, NoMatchesOnEitherStreamWithAnyStatusIsNotRegistered) {
  // The stream that carries the message and the exit status, in all four combinations. The
  // expected line is the same for each, so neither of the two may decide the verdict.
  for (const char* noMatches : {"out 0", "out 1", "err 0", "err 1"}) {
    SCOPED_TRACE(noMatches);
    StubbedMac mac;
    mac.writeState("registration", "");
    mac.writeState("no-matches", noMatches);
    const auto output = mac.runDoctorOnBundle();
    EXPECT_NE(output.find(expanded("fail: registration: com.skiffwise.Skiffwise.sync is not registered; run "
                                   "pluginkit -a <bundle>, or skiffwise-host doctor --fix\n",
                                   mac)),
              std::string::npos)
        << output;
  }
}

// An exit status of 1 with some other complaint is a failed look, not an absent registration. The
// case "err 1" above has the same stream and status, so the text has to tell them apart. The
// complaint is quoted after the status, and no verdict on the registration is given.
TEST(MacChecksTest, AFailingLookNamesItsComplaint) {
  StubbedMac mac;
  mac.writeTool("pluginkit", "echo 'pluginkit: connection to pkd interrupted' >&2; exit 1");
  const auto output = mac.runDoctorOnBundle();
  EXPECT_NE(
      output.find("fail: registration: pluginkit -m -A -D -v -i com.skiffwise.Skiffwise.sync exited with "
                  "1: pluginkit: connection to pkd interrupted; run it by hand to see why\n"),
      std::string::npos)
      << output;
}

// A second registration under the same identifier fails the check whichever of the two is in use.
// The advice names the copy to remove, and no row expects the doctor to run pluginkit -r itself.
TEST(MacChecksTest, ACopyRegisteredElsewhereFailsNamingBothAndIsNeverRemoved) {
  // Lies outside the folders of the StubbedMac, so it needs no marker and reads the same in the
  // output of each row.
  const std::string stale = "/Users/ana/src/build/default/packaging/SkiffwiseSync.appex";
  const std::string mend = "; remove the other copy with pluginkit -r " + stale +
                           ", then register this one with pluginkit -a <bundle>\n";
  const struct {
    const char* name;
    // The marks for the bundle under test and for the other copy. With ours empty the line says
    // "not at <bundle>", otherwise "besides <bundle>" with the mark explained.
    const char* ours;
    const char* theirs;
    // In the row where this is true, our bundle is registered and then enabled, after which both
    // copies show "+". It is still a failure, because the other copy remains, and the commands
    // already tried are listed before the advice.
    bool fix;
    std::string line;
    std::string fixes;
  } cases[] = {
      {"both, the stale one in use", "=", "+", false,
       "fail: registration: com.skiffwise.Skiffwise.sync is registered at " + stale +
           " (in use (+)), besides <bundle> (superseded (=))" + mend,
       ""},
      {"only the stale one", "", "+", false,
       "fail: registration: com.skiffwise.Skiffwise.sync is registered at " + stale +
           " (in use (+)), not at "
           "<bundle>" +
           mend,
       ""},
      {"only the stale one, with --fix", "", "+", true,
       "fail: registration: com.skiffwise.Skiffwise.sync is registered at " + stale +
           " (in use (+)), besides <bundle> (in use (+)) after pluginkit -a <bundle>, then pluginkit -e use "
           "-i "
           "com.skiffwise.Skiffwise.sync" +
           mend,
       "pluginkit -a <bundle>\npluginkit -e use -i com.skiffwise.Skiffwise.sync\n"},
  };
  for (const auto& copies : cases) {
    SCOPED_TRACE(copies.name);
    StubbedMac mac;
    mac.writeState("registration", copies.ours);
    mac.addCopy(copies.theirs, stale);
    const auto output = mac.runDoctorOnBundle(copies.fix);
    EXPECT_NE(output.find(expanded(copies.line, mac)), std::string::npos) << output;
    EXPECT_EQ(mendsRun(mac), expanded(copies.fixes, mac));
    // Holds for the row with --fix as well: the commands ran, but the conflict is still there.
    EXPECT_EQ(mac.status(), 1);
  }
}

// pluginkit -a says nothing when the plug-in daemon turns the bundle down.
TEST(MacChecksTest, WhenRegisteringTookNoEffectItPointsAtTheRejections) {
  StubbedMac mac;
  mac.writeState("registration", "");
  // Makes registering have no effect without a complaint. The doctor therefore has to look again
  // after pluginkit -a and cannot go by how that command ended.
  mac.writeState("rejects", "");
  // Gives the refusal a cause that the doctor can see for itself, so that the advice to mend what
  // the checks above name has something to point to.
  mac.writeState("entitlements.txt", "");
  mac.writeState("log",
                 "2026-12-18 09:00:00.000 E  pkd[412:5021] rejecting; Ignoring mis-configured plugin at [" +
                     mac.bundle().string() + "]: plug-ins must be sandboxed");
  const auto output = mac.runDoctorOnBundle(true);
  // The text runs across two output lines, which also proves that the rejections follow directly.
  // The words "rejections below" in the first line depend on that order.
  EXPECT_NE(output.find(expanded("fail: registration: com.skiffwise.Skiffwise.sync is not registered after "
                                 "pluginkit -a <bundle>; the system turned the bundle down: mend what the "
                                 "rejections below and the bundle's checks above name\n"
                                 "fail: rejections: the plug-in daemon turned the extension down 1 time",
                                 mac)),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("fail: entitlements: the signature carries none"), std::string::npos) << output;
  // Enabling is not tried once the second look finds nothing registered, so -a stands here alone.
  EXPECT_EQ(mendsRun(mac), expanded("pluginkit -a <bundle>\n", mac));
}

// What codesign -d --entitlements - prints without --xml, or before it.
TEST(MacChecksTest, EntitlementsInTheOtherFormsPass) {
  const std::string exception = "com.apple.security.temporary-exception.files.home-relative-path.read-write";
  // Three forms of the same two entitlements: a tree under [Dict], the same tree one level further
  // out without it, and XML behind eight leading bytes. The length 8 is given because some of
  // those bytes are zero, and a string made from the pointer alone would end at the first of them.
  for (const std::string& shown :
       {"[Dict]\n\t[Key] com.apple.security.app-sandbox\n\t[Value]\n\t\t[Bool] true\n\t[Key] " + exception +
            "\n\t[Value]\n\t\t[Array]\n\t\t\t[String] /Library/Application Support/Skiffwise/",
        "[Key] com.apple.security.app-sandbox\n[Value]\n\t[Bool] true\n[Key] " + exception +
            "\n[Value]\n\t[Array]\n\t\t[String] /Library/Application Support/Skiffwise/",
        std::string("\xfa\xde\x71\x71\x00\x00\x01\x2a", 8) + "<?xml version=\"1.0\"?><plist><dict><key>" +
            "com.apple.security.app-sandbox</key><true/><key>" + exception +
            "</key><array><string>/Library/Application Support/Skiffwise/</string></array></dict></plist>"}) {
    StubbedMac mac;
    mac.writeState("entitlements.txt", shown);
    const auto output = mac.runDoctorOnBundle();
    EXPECT_NE(output.find("ok: entitlements: the app sandbox, and read and write in "
                          "~/Library/Application Support/Skiffwise/\n"),
              std::string::npos)
        << output;
  }
}

// They repeat each time Finder looks: the count is of all, the lines of the
// latest ten.
TEST(MacChecksTest, TheLatestTenRejectionsAreShownUnderTheCountOfAll) {
  // The two sides of the limit: ten rejections fit and get no remark, while with eleven the line
  // has to say that only the last 10 follow. The "; mend" right after the hour proves that the
  // remark is absent at ten.
  const struct {
    int count;
    std::string why;
  } cases[] = {
      {10, "10 times in the last hour; mend"},
      {11, "11 times in the last hour, the last 10 below; mend"},
  };
  for (const auto& rejections : cases) {
    SCOPED_TRACE(rejections.count);
    StubbedMac mac;
    std::string log;
    std::string shown;
    for (int i = 1; i <= rejections.count; ++i) {
      // The number at the end makes each message different, so a line that was dropped, repeated
      // or moved shows up in the comparison. The padding keeps the seconds at two digits.
      const std::string message = "2026-12-18 09:00:" + std::string(i < 10 ? "0" : "") + std::to_string(i) +
                                  ".000 E  pkd[412:5021] rejecting " + mac.bundle().string() + ": " +
                                  std::to_string(i);
      log += message + "\n";
      // For a count of 11 this keeps 2 to 11 and drops the oldest, and for a count of 10 it keeps
      // 1 to 10. The order stays that of the log, oldest first.
      if (i > rejections.count - 10) shown += "    " + message + "\n";
    }
    mac.writeState("log", log);
    const auto output = mac.runDoctorOnBundle();
    const auto line = "fail: rejections: the plug-in daemon turned the extension down " + rejections.why;
    const auto at = output.find(line);
    // Stops the test if the line is missing. With at equal to npos, the search for a newline below
    // would give npos too, and adding 1 would make it 0, so the whole output would be compared.
    ASSERT_NE(at, std::string::npos) << output;
    // Compares everything up to the end of the output, so the rejections have to be the last thing
    // printed, without an eleventh line or a closing remark.
    EXPECT_EQ(output.substr(output.find('\n', at) + 1), shown);
  }
}

// Lacking the right to read the log is no fault of the bundle, so the check is skipped with a way
// to look by hand. Both stubs here exit with 64, which means that the message, not the status, has
// to separate this case from a real failure.
TEST(MacChecksTest, ALogThatOnlyAnAdministratorMayReadIsSkippedSayingHow) {
  StubbedMac mac;
  mac.writeTool("log", "echo \"log: Must be admin to run 'log show'\" >&2; exit 64");
  const auto output = mac.runDoctorOnBundle();
  EXPECT_NE(output.find("skip: rejections: only an administrator may read the system log: look from an "
                        "administrator's account, or with sudo log show --last 1h --predicate "),
            std::string::npos)
      << output;
  EXPECT_EQ(mac.status(), 0);
  // Another refusal of log's is still a failure.
  mac.writeTool("log", "echo 'log: Invalid predicate' >&2; exit 64");
  EXPECT_NE(mac.runDoctorOnBundle().find("fail: rejections: log show "), std::string::npos);
}

// Passes no bundle, so the doctor has to search both Applications folders itself. One find is
// used, none is skipped, and several fail, since picking one could judge the wrong application.
TEST(MacChecksTest, WithoutBundleItTakesTheOneInTheApplicationsFolder) {
  const struct {
    const char* name;
    std::function<void(const StubbedMac&)> arrange;
    std::string line;
  } cases[] = {
      {"one", [](const StubbedMac&) {}, "ok: extension bundle: <bundle>\n"},
      {"none",
       [](const StubbedMac& mac) { std::filesystem::remove_all(mac.applications() / "Skiffwise.app"); },
       "skip: extension bundle: no application in <apps> or <user apps> holds "
       "Contents/PlugIns/SkiffwiseSync.appex\n"
       "fail: registration: com.skiffwise.Skiffwise.sync at <bundle> is registered but disabled; run "
       "pluginkit -e use -i "},
      {"no Applications folder",
       [](const StubbedMac& mac) { std::filesystem::remove_all(mac.applications()); },
       "skip: extension bundle: no application in <apps> or <user apps> holds "
       "Contents/PlugIns/SkiffwiseSync.appex\n"},
      {"two",
       [](const StubbedMac& mac) {
         // An empty folder at the right place is enough to count as a second find. The expected
         // line lists "Old Skiffwise.app" before "Skiffwise.app", while the order in which a
         // directory is read is unspecified, so the finds need a fixed order.
         std::filesystem::create_directories(mac.applications() /
                                             "Old Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex");
       },
       "fail: extension bundle: several applications hold it: <apps>/Old Skiffwise.app/Contents/PlugIns/"
       "SkiffwiseSync.appex, <bundle>; keep one host application, or name the extension bundle with --bundle "
       "PATH\n"},
      {"one in the home's Applications folder",
       [](const StubbedMac& mac) {
         // The parent has to exist before the rename. The application is moved, not copied, so
         // there is still only one to find.
         std::filesystem::create_directories(mac.userApplications());
         std::filesystem::rename(mac.applications() / "Skiffwise.app",
                                 mac.userApplications() / "Skiffwise.app");
       },
       "ok: extension bundle: <user apps>/Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex\n"},
      {"one in each",
       [](const StubbedMac& mac) {
         // The find in <apps> is listed before the one in <user apps>, although both applications
         // have the same name.
         std::filesystem::create_directories(mac.userApplications() /
                                             "Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex");
       },
       "fail: extension bundle: several applications hold it: <bundle>, <user apps>/Skiffwise.app/Contents/"
       "PlugIns/SkiffwiseSync.appex; keep one host application, or name the extension bundle with --bundle "
       "PATH\n"},
      {"a file named like it",
       [](const StubbedMac& mac) {
         // The folder has to go first, because a file cannot be written where a folder stands.
         // Something with the right name that is not a folder does not count as a bundle.
         std::filesystem::remove_all(mac.bundle());
         writeFile(mac.bundle(), "");
       },
       "skip: extension bundle: no application in <apps> or <user apps> holds "
       "Contents/PlugIns/SkiffwiseSync.appex\n"},
  };
  for (const auto& found : cases) {
    SCOPED_TRACE(found.name);
    StubbedMac mac;
    // Disabled for every row, which matters to "none": without a bundle the registration is still
    // judged, by the path that pluginkit reports. Its line follows the skipped search directly, so
    // the checks in between print nothing when there is no bundle.
    mac.writeState("registration", "-");
    found.arrange(mac);
    const auto output = mac.runDoctor(std::nullopt);
    EXPECT_NE(output.find(expanded(found.line, mac)), std::string::npos) << output;
  }
}

// Nothing was found and nothing is registered, so there is no path to put behind pluginkit -a. The
// advice is to install the application or name a bundle. The folders in it are fixed text, not
// those of the StubbedMac, so expanded() is not needed.
TEST(MacChecksTest, WithNoHostApplicationAndNoRegistrationItSaysWhereToInstallOne) {
  StubbedMac mac;
  mac.writeState("registration", "");
  std::filesystem::remove_all(mac.applications());
  EXPECT_NE(mac.runDoctor(std::nullopt)
                .find("fail: registration: com.skiffwise.Skiffwise.sync is not registered; install the host "
                      "application in /Applications or ~/Applications, or name the bundle with --bundle\n"),
            std::string::npos);
}

// A path that was asked for by name and is missing is a failure, whereas a search that finds
// nothing is only skipped.
TEST(MacChecksTest, ANamedBundleThatIsNoFolderFails) {
  StubbedMac mac;
  const auto missing = (mac.applications() / "Missing.appex").string();
  const auto output = mac.runDoctor(missing);
  // Ends at the colon, which leaves the wording of the reason behind it open.
  EXPECT_NE(output.find("fail: extension bundle: " + missing + ": "), std::string::npos) << output;
  // Then the registration is judged without a bundle, naming the copy found.
  EXPECT_NE(output.find("; name the extension bundle with --bundle PATH\n"
                        "ok: registration: com.skiffwise.Skiffwise.sync at " +
                        mac.bundle().string() + " is registered and enabled\n"),
            std::string::npos)
      << output;
  // The registration passes, but the failure of the named bundle still decides the status.
  EXPECT_EQ(mac.status(), 1);
}

}  // namespace
}  // namespace skiffwise
