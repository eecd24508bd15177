// skiffwise-host doctor as a person runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/host/doctor/StubbedMac.h"
#include "tests/support/RunProgram.h"
#include "tests/support/StubPrograms.h"

namespace skiffwise {
namespace {

// Each test starts the built tool as a process of its own, so it can judge only the exit status
// and the printed report. The paths it uses lie under root_ or in a StubbedMac of the test's own.
class DoctorProgramTest : public ::testing::Test {
 protected:
  ProgramRun doctor(std::vector<std::string> arguments) const {
    // Goes in front, so that a test lists only what follows the subcommand. arguments is a copy,
    // so a caller can pass the same vector again.
    arguments.insert(arguments.begin(), {SKIFFWISE_HOST_TOOL, "doctor"});
#if !defined(__APPLE__)
    // One module that registers the menu, rather than whatever this
    // machine's Nautilus folder holds.
    std::filesystem::create_directories(root_.path() / "extensions");
    writeFile(root_.path() / "extensions" / "libskiffwise-nautilus.so", "SkiffwiseMenuProvider");
    // Appended behind the test's own arguments, so off a Mac a bare --home or --bundle is not the
    // last word of the command line; status 2 is expected all the same.
    arguments.insert(arguments.end(), {"--nautilus-extensions", (root_.path() / "extensions").string()});
#endif
    return runProgram(arguments);
  }

  // Without the trailing "/".
  std::filesystem::path exchange() const {
    // The path ends in "/", so parent_path() removes only the empty last element: from a/b/ it
    // gives a/b, not a.
    return std::filesystem::path(exchangeDirectoryPath((root_.path() / "home").string())).parent_path();
  }

  // Declared before path_, which needs its path on construction and is destroyed first.
  TemporaryDirectory root_;
  // No outside tool, so that a Mac's are not asked either.
  StubsAlone path_{root_.path()};
};

// Status 2 keeps a wrong command line apart from status 1, a check that failed.
TEST_F(DoctorProgramTest, BadArgumentsExitTwo) {
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"--bogus"}, {"extra"}, {"--home"}, {"--bundle"}}) {
    EXPECT_EQ(doctor(arguments).status, 2) << arguments.front();
  }
}

TEST_F(DoctorProgramTest, NothingFailedExitsZero) {
  std::filesystem::create_directories(exchange());
  writeFile(exchange() / kSnapshotFileName,
            R"({"generated":"2026-12-18T09:00:00Z","roots":[{"name":"W","path":"/w","children":[]}]})");
  // An empty folder is enough: with no tools on the path, the checks that would look into the
  // bundle are skipped.
  std::filesystem::create_directories(root_.path() / "Some.appex");
  std::vector<std::string> arguments{"--home", (root_.path() / "home").string(), "--bundle",
                                     (root_.path() / "Some.appex/").string()};
  const auto run = doctor(arguments);
  EXPECT_EQ(run.status, 0) << run.out;
  std::istringstream lines(run.out);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(line.starts_with("ok: ") || line.starts_with("skip: ")) << line;
  }
  // Without this an empty report would pass, because the loop above would then have checked
  // nothing.
  EXPECT_GE(count, 9u);
  EXPECT_NE(run.out.find("ok: snapshot: menu: 1 destinations, depth 1, generated 2026-12-18T09:00:00Z\n"),
            std::string::npos);
  // Off a Mac, as where macOS's tools are missing.
  EXPECT_NE(run.out.find("skip: registration: pluginkit not installed\n"
                         "skip: rejections: log not installed\n"),
            std::string::npos)
      << run.out;
}

// The whole command against macOS's tools as they answer.
TEST_F(DoctorProgramTest, OnAMacItAsksTheSystemsTools) {
  StubbedMac mac;
  const std::vector<std::string> arguments{"--home", mac.home().string(), "--bundle", mac.bundle().string()};
  const auto healthy = doctor(arguments);
  EXPECT_EQ(healthy.status, 0) << healthy.out;
  EXPECT_NE(healthy.out.find("ok: entitlements: the app sandbox, and read and write in ~/Library/Application "
                             "Support/Skiffwise/\n"
                             "ok: registration: com.skiffwise.Skiffwise.sync is registered and enabled\n"
                             "ok: rejections: none in the last hour of the system log\n"),
            std::string::npos)
      << healthy.out;

  // Empty means not registered. --fix then has to register before it can enable, and the report
  // names both commands in the order they ran.
  mac.writeState("registration", "");
  auto fixing = arguments;
  fixing.push_back("--fix");
  const auto fixed = doctor(fixing);
  EXPECT_EQ(fixed.status, 0) << fixed.out;
  EXPECT_NE(
      fixed.out.find("ok: registration: com.skiffwise.Skiffwise.sync is registered and enabled after "
                     "pluginkit -a " +
                     mac.bundle().string() + ", then pluginkit -e use -i com.skiffwise.Skiffwise.sync\n"),
      std::string::npos)
      << fixed.out;
}

TEST_F(DoctorProgramTest, AFailureExitsOne) {
  // The home folder was never made, so the very first check fails, and starts_with pins that its
  // line opens the report.
  const auto run = doctor({"--home", (root_.path() / "home").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.starts_with(
      "fail: exchange directory: " + exchange().string() +
      "/ does not exist; publish a snapshot with skiffwise-host publish, which makes it\n"))
      << run.out;
}

// A home named with ESC and a line feed cannot forge a line of the report.
TEST_F(DoctorProgramTest, PathsInTheReportCannotForgeALine) {
  // Printed raw, the two escape sequences would move the cursor up a line and erase it, and the
  // line feed would start a line that reads as a passed check.
  const auto home = root_.path() / "h\x1b[1A\x1b[2K\nok: snapshot: menu: 999 destinations";
  std::filesystem::create_directories(home);
  const auto run = doctor({"--home", home.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("\nok: snapshot: menu: 999"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.starts_with("fail: exchange directory: " + root_.path().string() +
                                  "/h\\x1b[1A\\x1b[2K\\x0aok: snapshot: menu: 999 destinations/"))
      << run.out;
}

}  // namespace
}  // namespace skiffwise
