/*
 * Runs small shell stubs through the POSIX program runner and checks what comes back: the output
 * of both streams, the exit status and the way the run ended. The fixture makes a fresh stub
 * directory for each test; a test writes its stub there and then starts it by its bare name. The
 * later tests cover time limits and child processes, so they depend on real time and keep wide
 * margins between the sleeps and the limits.
 */
#include "platform/posix/ProgramRunner.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/TemporaryDirectory.h"
#include "tests/support/FileContent.h"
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

  // Must stay declared before path_, which is built from its path: members are initialised in
  // order of declaration and destroyed in reverse.
  TemporaryDirectory stubs_;
  StubsAlone path_{stubs_.path()};
  PosixProgramRunner runner_;
};

TEST_F(ProgramRunnerTest, PassesEachArgumentAsItIsWithoutAShell) {
  // The shell's printf repeats its format for each argument, so five arguments give five bracketed
  // lines, and the empty one shows as [].
  writeStub(stubs_.path(), "echo-args", "printf '[%s]\\n' \"$@\"");
  const std::string marker = (stubs_.path() / "made-by-a-shell").string();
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
  // cat returns only at end of input. If standard input stayed open, the run would reach its 5s
  // limit and "end" would be missing.
  writeStub(stubs_.path(), "reader", "/bin/cat; echo end");
  EXPECT_EQ(run({"reader"}, 5s).out, "end\n");
}

TEST_F(ProgramRunnerTest, AnAbsentProgramIsNotFound) {
  writeStub(stubs_.path(), "not-executable", "exit 0");
  // Replaces the whole mode with owner read, which leaves no execute bit. The file exists in the
  // stub directory but still has to count as not found.
  std::filesystem::permissions(stubs_.path() / "not-executable", std::filesystem::perms::owner_read);
  for (const std::string& name : {std::string("skiffwise-no-such-program"), std::string("not-executable"),
                                  (stubs_.path() / "missing").string()}) {
    const auto result = run({name});
    EXPECT_EQ(result.ending, Ending::notFound) << name;
    EXPECT_FALSE(result.reason.empty()) << name;
  }
}

TEST_F(ProgramRunnerTest, AProgramKilledBySignalIsNoExit) {
  // $$ is the stub's own process id, and signal 9 cannot be caught, so the shell has no chance to
  // turn it into an exit status.
  writeStub(stubs_.path(), "killed", "kill -9 $$");
  EXPECT_EQ(run({"killed"}).ending, Ending::signalled);
}

TEST_F(ProgramRunnerTest, AHangPastTheLimitIsKilled) {
  // The second stub closes both streams at once: end of file on them must not be taken for the end
  // of the program, nor stop the limit from applying.
  const struct {
    const char* name;
    const char* body;
  } hangs[] = {
      {"sleeps", "echo started; /bin/sleep 60"},
      {"closes-its-streams", "exec >/dev/null 2>&1; /bin/sleep 60"},
  };
  for (const auto& hang : hangs) {
    writeStub(stubs_.path(), hang.name, hang.body);
    EXPECT_EQ(run({hang.name}, 1s).ending, Ending::timedOut) << hang.name;
  }
}

// What the program started goes with it when the time is up: a process
// that would leave a mark later leaves none.
TEST_F(ProgramRunnerTest, AHangPastTheLimitIsKilledWithItsWholeGroup) {
  const auto mark = stubs_.path() / "left-behind";
  // The semicolon lets touch run even when only the inner sleep is killed, so the subshell has to
  // die as well for the mark to stay away.
  writeStub(stubs_.path(), "starts-a-child",
            "(/bin/sleep 2; /usr/bin/touch '" + mark.string() + "') & /bin/sleep 60");
  EXPECT_EQ(run({"starts-a-child"}, 500ms).ending, Ending::timedOut);
  // The mark would appear about 2s after the start. The 500ms limit plus this wait reaches at
  // least 3s, so a surviving child would have left it by then.
  std::this_thread::sleep_for(2500ms);
  EXPECT_FALSE(std::filesystem::exists(mark));
}

// A child of its own that holds the streams after the program has gone
// does not hold up the run.
TEST_F(ProgramRunnerTest, TheRunEndsWhenTheProgramExitsThoughItsStreamsStayOpen) {
  const auto pid = stubs_.path() / "child";
  // The background sleep inherits both output streams and keeps them open for up to 60s after the
  // stub exits with 4.
  writeStub(stubs_.path(), "leaves-a-child",
            "echo before; /bin/sleep 60 & echo $! >'" + pid.string() + "'; echo err >&2; exit 4");
  const auto started = std::chrono::steady_clock::now();
  const auto result = run({"leaves-a-child"}, 20s);
  const auto took = std::chrono::steady_clock::now() - started;
  const auto child = fileContent(pid);
  // Ends the sleeping child so that it does not outlive the test. stol stops at the newline that
  // echo wrote after the number.
  if (child) ::kill(static_cast<pid_t>(std::stol(*child)), SIGKILL);
  EXPECT_EQ(result.ending, Ending::exited);
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_EQ(result.out, "before\n");
  EXPECT_EQ(result.err, "err\n");
  // A runner that waited for the streams to close would be held until its 20s limit, well past
  // these 5s.
  EXPECT_LT(took, 5s);
}

}  // namespace
}  // namespace skiffwise
