// What the doctor reads from codesign, pluginkit and log output.
#include <gtest/gtest.h>

#include <string>

#include "host/doctor/CodeSigning.h"
#include "host/doctor/Registration.h"
#include "host/doctor/Rejections.h"

namespace skiffwise {
namespace {

constexpr const char* kId = "com.skiffwise.Skiffwise.sync";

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
    EXPECT_EQ(details.identifier, shown.identifier);
    EXPECT_EQ(details.flags, shown.flags);
    EXPECT_EQ(details.runtime(), shown.runtime);
  }
}

TEST(ToolOutputTest, RegistrationState) {
  using State = Registration::State;
  const struct {
    std::string output;
    State state;
  } cases[] = {
      {"", State::notRegistered},
      {"+    com.skiffwise.Skiffwise.sync(1.0)\n", State::enabled},
      {"-    com.skiffwise.Skiffwise.sync(1.0)", State::disabled},
      {"!    com.skiffwise.Skiffwise.sync(1.0)\n", State::other},
      {"     com.skiffwise.Skiffwise.sync(1.0)\n", State::other},
      {"+    com.skiffwise.Skiffwise.sync.helper(1.0)\n+    xcom.skiffwise.Skiffwise.sync(1.0)\n",
       State::notRegistered},
      {"-    com.skiffwise.Skiffwise.sync(1.0)\n+    com.skiffwise.Skiffwise.sync(1.1)\n", State::enabled},
      {"+    com.skiffwise.Skiffwise.sync(1.0)\tA1B2C3D4-0000-0000-0000-000000000000\t2026-12-18 09:00:00 "
       "+0000\t/Applications/Skiffwise.app/Contents/PlugIns/SkiffwiseSync.appex\n",
       State::enabled},
  };
  for (const auto& shown : cases)
    EXPECT_EQ(registrationIn(shown.output, kId).state, shown.state) << shown.output;
}

TEST(ToolOutputTest, RejectionLinesNameTheExtensionAndRefuse) {
  const std::string bundle = "/Applications/Invalid Name.app/Contents/PlugIns/SkiffwiseSync.appex";
  const std::string log =
      "Filtering the log data using \"process == \\\"pkd\\\" AND (eventMessage CONTAINS \\\"" + bundle +
      "\\\")\"\n"
      "Timestamp               Ty Process[PID:TID]\n"
      "2026-12-18 09:00:00.000 E  pkd[1:2] rejecting; Ignoring mis-configured plugin at [" +
      bundle +
      "]\r\n"
      "2026-12-18 09:00:01.000 Df pkd[1:2] Discovered " +
      bundle +
      "\n"
      "2026-12-18 09:00:02.000 E  pkd[1:2] Plug-in " +
      kId +
      " has an invalid signature\n"
      "2026-12-18 09:00:03.000 E  pkd[1:2] Plug-in org.example.other has an invalid signature";
  EXPECT_EQ(
      rejectionLines(log, bundle, kId),
      (std::vector<std::string>{
          "2026-12-18 09:00:00.000 E  pkd[1:2] rejecting; Ignoring mis-configured plugin at [" + bundle + "]",
          "2026-12-18 09:00:02.000 E  pkd[1:2] Plug-in com.skiffwise.Skiffwise.sync has an invalid "
          "signature"}));
}

TEST(ToolOutputTest, RejectionPredicateQuotesItsStrings) {
  EXPECT_EQ(
      rejectionPredicate("/A \"b\" \\c.appex", kId),
      "process == \"pkd\" AND (eventMessage CONTAINS \"/A \\\"b\\\" \\\\c.appex\" OR eventMessage CONTAINS "
      "\"com.skiffwise.Skiffwise.sync\")");
  EXPECT_EQ(rejectionPredicate(std::nullopt, kId),
            "process == \"pkd\" AND (eventMessage CONTAINS \"com.skiffwise.Skiffwise.sync\")");
}

}  // namespace
}  // namespace skiffwise
