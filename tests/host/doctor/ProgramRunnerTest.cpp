/*
 * Exercises PosixProgramRunner by running small shell stubs as real processes and checking how
 * each one ended, its exit status and its two captured streams. Each test writes its stubs into
 * the fixture's temporary folder and then mostly runs them by bare name through run().
 */
#include "platform/posix/ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/TemporaryDirectory.h"
#include "tests/support/StubPrograms.h"

namespace skiffwise {
namespace {

using namespace std::chrono_literals;
using Ending = ProgramResult::Ending;

class ProgramRunnerTest : public ::testing::Test {
 protected:
  ProgramResult run(const std::vector<std::string>& argv, std::chrono::milliseconds limit = 10s) {
    return runner_.run(argv, limit);
  }

  TemporaryDirectory stubs_;
  // Must follow stubs_, whose path it reads: members are built in declaration order and destroyed
  // in reverse, so this one also goes before the folder does.
  StubsAlone path_{stubs_.path()};
  PosixProgramRunner runner_;
};

TEST_F(ProgramRunnerTest, PassesEachArgumentAsItIsWithoutAShell) {
  // printf repeats its format for each argument, so the brackets show where arguments begin and
  // end: "two words" stays one item and the empty last argument prints [].
  writeStub(stubs_.path(), "echo-args", "printf '[%s]\\n' \"$@\"");
  const std::string marker = (stubs_.path() / "made-by-a-shell").string();
  // A shell that expanded this argument would create the marker file, which the last check looks
  // for.
  const std::string substitution = "$(/usr/bin/touch " + marker + ")";
  const auto result = run({"echo-args", "two words", substitution, "*", "'quoted'", ""});
  EXPECT_TRUE(result.succeeded());
  EXPECT_EQ(result.out, "[two words]\n[" + substitution + "]\n[*]\n['quoted']\n[]\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ProgramRunnerTest, KeepsBothStreamsAndTheExitStatus) {
  writeStub(stubs_.path(), "both", "echo out; echo err >&2; exit 3");
  const auto result = run({"both"});
  EXPECT_EQ(result.ending, Ending::exited);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_FALSE(result.succeeded());
  EXPECT_EQ(result.out, "out\n");
  EXPECT_EQ(result.err, "err\n");
}

TEST_F(ProgramRunnerTest, StandardInputIsEmpty) {
  writeStub(stubs_.path(), "reader", "/bin/cat; echo end");
  // If cat waited for input instead of meeting end of file at once, the limit would end the run
  // and "end" would be missing.
  EXPECT_EQ(run({"reader"}, 5s).out, "end\n");
}

TEST_F(ProgramRunnerTest, AnAbsentProgramIsNotFound) {
  writeStub(stubs_.path(), "not-executable", "exit 0");
  // Leaves the file present but without execute permission, which must be reported like an absent
  // one.
  std::filesystem::permissions(stubs_.path() / "not-executable", std::filesystem::perms::owner_read);
  for (const std::string& name : {std::string("skiffwise-no-such-program"), std::string("not-executable"),
                                  (stubs_.path() / "missing").string()}) {
    const auto result = run({name});
    EXPECT_EQ(result.ending, Ending::notFound) << name;
    EXPECT_FALSE(result.reason.empty()) << name;
  }
}

TEST_F(ProgramRunnerTest, AProgramKilledBySignalIsNoExit) {
  writeStub(stubs_.path(), "killed", "kill -9 $$");
  EXPECT_EQ(run({"killed"}).ending, Ending::signalled);
}

TEST_F(ProgramRunnerTest, AHangPastTheLimitIsKilled) {
  // The end of the program and the end of its streams can come apart. In the second row the
  // program exits at once while its child keeps the streams open; in the third the streams close
  // at once while the program runs on. Either way the run must last until the limit and count as
  // timed out.
  const struct {
    const char* name;
    const char* body;
  } hangs[] = {
      {"sleeps", "echo started; /bin/sleep 60"},
      // A child of its own holds the streams after the program has gone.
      {"leaves-a-child", "/bin/sleep 60 & exit 0"},
      {"closes-its-streams", "exec >/dev/null 2>&1; /bin/sleep 60"},
  };
  for (const auto& hang : hangs) {
    writeStub(stubs_.path(), hang.name, hang.body);
    EXPECT_EQ(run({hang.name}, 1s).ending, Ending::timedOut) << hang.name;
  }
}

}  // namespace
}  // namespace skiffwise
