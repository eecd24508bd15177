// What the doctor reads from codesign, pluginkit and log output.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/doctor/CodeSigning.h"
#include "host/doctor/Registration.h"
#include "host/doctor/Rejections.h"

namespace skiffwise {
namespace {

// The identifier given to the parsers as the one to look for. The tables below wrap it in
// std::string before joining it to a literal, since two plain C strings cannot be added.
constexpr const char* kId = "com.skiffwise.Skiffwise.sync";

// A row pairs codesign text with the identifier, the flags as printed and whether the runtime flag
// is set. The number settles the flag: 0x10000 counts with no names after it, as does 0x10002,
// while 0x20002 and 0x2 lack that bit. The word "none" is kept as text and counts as no runtime.
// Carriage returns at line ends must not reach the values.
TEST(ToolOutputTest, SigningDetails) {
  const struct {
    std::string output;
    std::optional<std::string> identifier;
    std::optional<std::string> flags;
    bool runtime;
  } cases[] = {
      {"Executable=/A.appex/Contents/MacOS/A\nIdentifier=com.skiffwise.Skiffwise.sync\nFormat=app bundle\n"
       "CodeDirectory v=20500 size=612 flags=0x10002(adhoc,runtime) hashes=8+7 location=embedded\n",
       kId, "0x10002(adhoc,runtime)", true},
      {"TeamIdentifier=ABCDE12345\r\nIdentifier=a.b\r\nCodeDirectory v=20400 size=1 "
       "flags=0x10000(runtime)\r\n",
       "a.b", "0x10000(runtime)", true},
      {"Identifier=a.b\nCodeDirectory v=20400 flags=0x20002(adhoc,linker-signed) hashes=1\n", "a.b",
       "0x20002(adhoc,linker-signed)", false},
      {"CodeDirectory v=20400 flags=0x10000 hashes=1\n", std::nullopt, "0x10000", true},
      {"CodeDirectory v=20400 flags=0x2 hashes=1\n", std::nullopt, "0x2", false},
      {"CodeDirectory v=20400 flags=none\n", std::nullopt, "none", false},
      {"code object is not signed at all\n", std::nullopt, std::nullopt, false},
  };
  for (const auto& shown : cases) {
    SCOPED_TRACE(shown.output);
    const auto details = signingDetailsIn(shown.output);
    // Both fields are optional, so a line that is absent must give nullopt; an empty string would
    // compare unequal.
    EXPECT_EQ(details.identifier, shown.identifier);
    EXPECT_EQ(details.flags, shown.flags);
    EXPECT_EQ(details.runtime(), shown.runtime);
  }
}

// pluginkit -m -v: the election mark, the identifier and version, the UUID,
// the date of registration, then the path (pluginkit(8)).
TEST(ToolOutputTest, RegisteredCopies) {
  using Election = RegisteredCopy::Election;
  // What follows the identifier on a line. The version touches the identifier with no space
  // between, tabs part the later fields, and the path holds a space of its own, so splitting on
  // blanks would cut it at "Skiffwise".
  const std::string tail =
      "(1.0)\t5F1D2A3B-9C8E-4F6A-B2D1-0E3C4A5B6D7E\t2026-12-18 09:00:00 +0000\t/Applications/Skiffwise "
      "Beta.app/Contents/PlugIns/SkiffwiseSync.appex\n";
  const std::string path = "/Applications/Skiffwise Beta.app/Contents/PlugIns/SkiffwiseSync.appex";
  // A copy is an election mark and a path. A mark that is not known gives unknown, while blanks or
  // no margin at all give none. The identifier has to match whole: neither the one ending in
  // ".helper" nor the one starting with "xcom" yields a copy. The last row ends without a newline
  // and its second line still counts.
  const struct {
    std::string output;
    std::vector<std::pair<Election, std::string>> copies;
  } cases[] = {
      {"", {}},
      {"(no matches)\n", {}},
      {"+    " + std::string(kId) + tail, {{Election::use, path}}},
      {"-    " + std::string(kId) + tail, {{Election::ignore, path}}},
      {"!    " + std::string(kId) + tail, {{Election::debug, path}}},
      {"=    " + std::string(kId) + tail, {{Election::superseded, path}}},
      {"?    " + std::string(kId) + tail, {{Election::unknown, path}}},
      {"     " + std::string(kId) + tail, {{Election::none, path}}},
      {std::string(kId) + tail, {{Election::none, path}}},
      // Without -v there is no path.
      {"+    com.skiffwise.Skiffwise.sync(1.0)\r\n", {{Election::use, ""}}},
      {"+    com.skiffwise.Skiffwise.sync.helper" + tail + "+    xcom.skiffwise.Skiffwise.sync" + tail, {}},
      {"=    " + std::string(kId) + tail + "+    " + std::string(kId) +
           "(1.1)\tA1B2C3D4-0000-0000-0000-000000000000\t2026-12-18 10:00:00 +0000\t/Users/ana/build/default/"
           "packaging/SkiffwiseSync.appex",
       {{Election::superseded, path},
        {Election::use, "/Users/ana/build/default/packaging/SkiffwiseSync.appex"}}},
  };
  for (const auto& shown : cases) {
    SCOPED_TRACE(shown.output);
    std::vector<std::pair<Election, std::string>> copies;
    for (const auto& copy : registeredCopiesIn(shown.output, kId))
      copies.emplace_back(copy.election, copy.path);
    // Vectors compare in order, so copies must come out in the order of their lines, the
    // superseded one before the one in use.
    EXPECT_EQ(copies, shown.copies);
  }
}

// log show --style compact: a message runs on below its first line until the
// next timestamp; pkd writes identifiers as <private>, paths in clear.
TEST(ToolOutputTest, RejectionsNameTheExtensionAndRefuseAndAreKeptWhole) {
  // The space in the folder name checks that the path is matched as a whole.
  const std::string bundle = "/Applications/Invalid Name.app/Contents/PlugIns/SkiffwiseSync.appex";
  const std::string log =
      "Filtering the log data using \"process == \\\"pkd\\\" AND (eventMessage CONTAINS "
      "\\\"SkiffwiseSync.appex\\\")\"\n"
      "Timestamp               Ty Process[PID:TID]\n"
      "2026-12-18 09:00:00.000 E  pkd[1:2] rejecting; Ignoring mis-configured plugin at [" +
      bundle +
      "]: plug-ins must be sandboxed\r\n"
      "2026-12-18 09:00:01.000 Df pkd[1:2] Discovered " +
      bundle +
      "\n"
      "2026-12-18 09:00:02.000 E  pkd[1:2] Plug-in " +
      kId +
      " has an invalid signature\n"
      "2026-12-18 09:00:03.000 E  pkd[1:2] Plug-in org.example.other has an invalid signature\n"
      "2026-12-18 09:00:04.000 E  pkd[1:2] [<private>(<private>)] rejected: plug-in at\n"
      "    /Users/ana/Applications/Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex\n"
      "    is not signed by the same team as its host\n"
      "\n"
      "2026-12-18 09:00:05.000 E  pkd[1:2] [<private>(<private>)] rejected: plug-in at\n"
      "    /Applications/Other.app/Contents/PlugIns/Other.appex\n";
  // Three of the messages qualify. The filter line holds the file name but has no timestamp,
  // "Discovered" names the bundle without refusing it, and the messages on org.example.other and
  // Other.appex refuse something else. The message of 09:00:04 qualifies although its path is not
  // the bundle's, because the file name SkiffwiseSync.appex is the same. Its three lines stay
  // joined, while the blank line after them and the carriage return of the first message are
  // dropped.
  EXPECT_EQ(rejectionsIn(log, bundle, kId),
            (std::vector<std::string>{
                "2026-12-18 09:00:00.000 E  pkd[1:2] rejecting; Ignoring mis-configured plugin at [" +
                    bundle + "]: plug-ins must be sandboxed",
                "2026-12-18 09:00:02.000 E  pkd[1:2] Plug-in com.skiffwise.Skiffwise.sync has an invalid "
                "signature",
                "2026-12-18 09:00:04.000 E  pkd[1:2] [<private>(<private>)] rejected: plug-in at\n"
                "    /Users/ana/Applications/Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex\n"
                "    is not signed by the same team as its host"}));
}

TEST(ToolOutputTest, RejectionPredicateNamesTheBundleFileAndTheIdentifier) {
  // The end of each expected predicate, closing parenthesis included, so the cases below differ
  // just in what stands before it.
  const std::string named =
      "eventMessage CONTAINS \"SkiffwiseSync.appex\" OR eventMessage CONTAINS "
      "\"com.skiffwise.Skiffwise.sync\")";
  // Without a bundle path the predicate still looks for the usual file name and the identifier.
  EXPECT_EQ(rejectionPredicate(std::nullopt, kId), "process == \"pkd\" AND (" + named);
  // A path ending in the usual file name adds no clause: a message that holds this path holds the
  // file name too.
  EXPECT_EQ(rejectionPredicate("/Applications/Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex", kId),
            "process == \"pkd\" AND (" + named);
  // A bundle with another file name gets a clause of its own, put first and holding the full path.
  // Quotes and backslashes in it are escaped with a backslash, or the quote before b would end the
  // string literal early.
  EXPECT_EQ(rejectionPredicate("/A \"b\" \\c.appex", kId),
            "process == \"pkd\" AND (eventMessage CONTAINS \"/A \\\"b\\\" \\\\c.appex\" OR " + named);
}

// codesign -d --entitlements -: XML with --xml; the bracketed form of macOS
// 12 and later, and macOS 26's without its "[Dict]"; XML after a binary blob
// header, as before.
TEST(ToolOutputTest, EntitlementsInEveryTextForm) {
  const std::string exception = "com.apple.security.temporary-exception.files.home-relative-path.read-write";
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict><key>"
      "com.apple.security.app-sandbox</key><true/><key>" +
      exception +
      "</key><array><string>/Library/Application Support/Skiffwise/</string></array></dict></plist>";
  const std::string bracketed =
      "[Dict]\n\t[Key] com.apple.security.app-sandbox\n\t[Value]\n\t\t[Bool] true\n\t[Key] " + exception +
      "\n\t[Value]\n\t\t[Array]\n\t\t\t[String] /Library/Application Support/Skiffwise/\n";
  // The forms marked as read all carry the same two entitlements, so one set of checks serves
  // them. The others must give nothing at all, not the part read so far: a key without its value,
  // a value without a key or a stray line spoils the whole text. The blob header is built with an
  // explicit length of 8 because it contains zero bytes, at which a plain C string would end.
  const struct {
    const char* name;
    std::string output;
    bool read;
  } cases[] = {
      {"XML", xml, true},
      {"bracketed", bracketed, true},
      {"bracketed after the executable's line", "Executable=/A.appex/Contents/MacOS/A\n" + bracketed, true},
      {"XML after a blob header", std::string("\xfa\xde\x71\x71\x00\x00\x01\x2a", 8) + xml, true},
      {"nothing", "", false},
      {"bracketed and cut off", "[Dict]\n\t[Key] com.apple.security.app-sandbox\n\t[Value]\n", false},
      {"bracketed without its value", "[Dict]\n\t[Key] a\n\t[Key] b\n\t[Value]\n\t\t[Bool] true\n", false},
      {"bracketed with a stray line", bracketed + "garbage\n", false},
      {"keys at the top, as macOS 26 prints them",
       "Executable=/A.appex/Contents/MacOS/A\n[Key] com.apple.security.app-sandbox\n[Value]\n\t[Bool] true\n"
       "[Key] " +
           exception + "\n[Value]\n\t[Array]\n\t\t[String] /Library/Application Support/Skiffwise/\n",
       true},
      {"keys at the top and cut off", "[Key] com.apple.security.app-sandbox\n[Value]\n", false},
      {"keys at the top with a stray value", "[Key] a\n[Value]\n\t[Bool] true\n[Bool] false\n", false},
  };
  for (const auto& shown : cases) {
    SCOPED_TRACE(shown.name);
    const auto entitlements = entitlementsIn(shown.output);
    // A fatal check, since the lines after it dereference the result.
    ASSERT_EQ(entitlements.has_value(), shown.read);
    if (!shown.read) continue;
    // The keys keep the order in which the text lists them, the sandbox key first.
    EXPECT_EQ(entitlements->keys, (std::vector<std::string>{"com.apple.security.app-sandbox", exception}));
    const auto* sandbox = entitlements->member("com.apple.security.app-sandbox");
    ASSERT_NE(sandbox, nullptr);
    EXPECT_EQ(sandbox->kind, PropertyListValue::Kind::boolean);
    EXPECT_TRUE(sandbox->boolean);
    const auto* paths = entitlements->member(exception);
    // The member is looked up by its full key and comes back as a pointer, which has to be checked
    // before its values are read.
    ASSERT_NE(paths, nullptr);
    ASSERT_EQ(paths->values.size(), 1u);
    EXPECT_EQ(paths->values.front().text, "/Library/Application Support/Skiffwise/");
  }
}

TEST(ToolOutputTest, ACodesignWarningThatTheEntitlementsAreIgnored) {
  const std::string warning =
      "warning: binary contains an invalid entitlements blob. The OS will ignore these entitlements.";
  // Just the warning's own line comes back, without the line before it or the newline at its end.
  EXPECT_EQ(ignoredEntitlementsWarning("Executable=/A.appex/Contents/MacOS/A\n" + warning + "\n"), warning);
  EXPECT_EQ(ignoredEntitlementsWarning("Executable=/A.appex/Contents/MacOS/A\n"), std::nullopt);
}

}  // namespace
}  // namespace skiffwise
