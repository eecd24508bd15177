// skiffwise-host doctor as a person runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/host/doctor/StubPrograms.h"
#include "tests/support/RunProgram.h"

namespace skiffwise {
namespace {

class DoctorProgramTest : public ::testing::Test {
 protected:
  ProgramRun doctor(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {SKIFFWISE_HOST_TOOL, "doctor"});
    return runProgram(arguments);
  }

  // Without the trailing "/".
  std::filesystem::path exchange() const {
    return std::filesystem::path(exchangeDirectoryPath((root_.path() / "home").string())).parent_path();
  }

  TemporaryDirectory root_;
  // No outside tool, so that a Mac's are not asked either.
  StubsAlone path_{root_.path()};
};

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
  std::filesystem::create_directories(root_.path() / "Some.appex");
  std::vector<std::string> arguments{"--home", (root_.path() / "home").string(), "--bundle",
                                     (root_.path() / "Some.appex/").string()};
#if !defined(__APPLE__)
  std::filesystem::create_directories(root_.path() / "extensions");
  writeFile(root_.path() / "extensions" / "libskiffwise-nautilus.so", "SkiffwiseMenuProvider");
  arguments.insert(arguments.end(), {"--nautilus-extensions", (root_.path() / "extensions").string()});
#endif
  const auto run = doctor(arguments);
  EXPECT_EQ(run.status, 0) << run.out;
  std::istringstream lines(run.out);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(line.starts_with("ok: ") || line.starts_with("skip: ")) << line;
  }
  EXPECT_GE(count, 9u);
  EXPECT_NE(run.out.find("ok: snapshot: menu: 1 destinations, depth 1, generated 2026-12-18T09:00:00Z\n"),
            std::string::npos);
}

TEST_F(DoctorProgramTest, AFailureExitsOne) {
  const auto run = doctor({"--home", (root_.path() / "home").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.starts_with(
      "fail: exchange directory: " + exchange().string() +
      "/ does not exist; publish a snapshot with skiffwise-host publish, which makes it\n"))
      << run.out;
}

}  // namespace
}  // namespace skiffwise
