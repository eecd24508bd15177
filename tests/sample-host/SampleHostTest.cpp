/*
 * Runs the sample host against a home in a temporary folder and checks what it logs, returns and
 * leaves on disk. It publishes a snapshot, takes the move requests that wait or arrive, and ends
 * when idle or stopped. Most tests call runSampleHost() directly, on a second thread where the
 * test has to act meanwhile, and RecordedLog is then how the test learns how far the host has
 * come. The last test starts the built program instead, where there is one.
 */
#include "tools/sample-host/SampleHost.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "exchange/MoveRequest.h"
#include "exchange/RequestFileName.h"
#include "host/HostPaths.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/host/Spawn.h"
#include "tests/support/FileContent.h"

namespace skiffwise {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Every line, and a wait for one that starts with a text.
class RecordedLog final : public SampleHostLog {
 public:
  // Called on the host's thread while a test may be reading or waiting on its own, hence the lock.
  void write(const std::string& line) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(line);
    added_.notify_all();
  }
  // Returns a copy, so the caller can go through it while the host goes on writing.
  std::vector<std::string> lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
  }
  // Looks through all lines recorded so far on each wake, so a line written before the call counts
  // too. Gives false after ten seconds, so that a silent host fails a test instead of hanging it.
  bool waitFor(const std::string& start) {
    std::unique_lock lock(mutex_);
    return added_.wait_for(lock, 10s, [&] {
      for (const auto& line : lines_) {
        if (line.starts_with(start)) return true;
      }
      return false;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> lines_;
};

class SampleHost : public testing::Test {
 protected:
  // The short idle time lets a test that runs the host to its natural end finish quickly. Tests
  // that need the host to stay longer raise it.
  SampleHost() {
    setup.exchangeDirectory = exchange;
    setup.snapshotFile = SKIFFWISE_SAMPLE_SNAPSHOT;
    setup.idle = 300ms;
    writeFile(root.path() / "a.pdf", "a");
  }

  // A request for the item a.pdf to dest, as the extension writes one.
  std::string writeRequest(const std::string& dest) {
    // A request may be written before the host has run, when this folder does not exist yet.
    files.createFolderWithParents(requests);
    const std::string name = *newRequestFileName(files);
    const MoveRequest request{"ask", dest, {(root.path() / "a.pdf").string()}};
    // Written atomically so that a host already watching cannot read half a request. A result that
    // tests true is an error.
    EXPECT_FALSE(files.writeNewFileAtomically(requests, name, *writeMoveRequest(request)));
    return name;
  }
  // The expected log line is rebuilt from the same fields that writeRequest() uses, so the two
  // must change together.
  std::string lineFor(const std::string& name, const std::string& dest) const {
    return "request " + name + ": " + *writeMoveRequest({"ask", dest, {(root.path() / "a.pdf").string()}});
  }

  // The paths below derive from one another in this order, so root has to stay first.
  TemporaryDirectory root;
  const std::string exchange = exchangeDirectoryPath((root.path() / "home").string());
  const std::string requests = pathIn(exchange, kRequestsFolderName);
  SampleHostSetup setup;
  PosixHostFileSystem files;
  RecordedLog log;
};

// The request is there before the host starts, so it must be found by looking into the folder and
// not by waiting for a change.
TEST_F(SampleHost, PublishesTakesWhatWaitsAndQuitsWhenIdleMovingNothing) {
  const auto first = writeRequest("/Users/robin/Work");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(runSampleHost(setup, files, files, log), 0);
  // Shows that the host really waited its 300 ms before it quit.
  EXPECT_GE(std::chrono::steady_clock::now() - started, setup.idle);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "published " + setup.snapshotFile +
                                 ": menu: 118 destinations, depth 5, generated 2026-12-18T08:30:00Z",
                             lineFor(first, "/Users/robin/Work"),
                             "quitting",
                         }));
  EXPECT_EQ(fileContent(exchange + std::string(kSnapshotFileName)), fileContent(setup.snapshotFile));
  // A taken request is removed from the folder, yet the file it names stays where it was.
  EXPECT_TRUE(fs::is_empty(requests));
  EXPECT_EQ(fileContent(root.path() / "a.pdf"), "a");
}

TEST_F(SampleHost, TakesEachRequestAsItArrivesAndWaitsAgain) {
  // Long enough for the test to write each request before the host gives up. The join below waits
  // this time out after the second request.
  setup.idle = 5s;
  int status = -1;
  std::thread host([&] { status = runSampleHost(setup, files, files, log); });
  ASSERT_TRUE(log.waitFor("published "));
  const auto first = writeRequest("/d/1");
  ASSERT_TRUE(log.waitFor(lineFor(first, "/d/1")));
  // Written only once the first has been logged, to show that the host goes back to waiting.
  const auto second = writeRequest("/d/2");
  ASSERT_TRUE(log.waitFor(lineFor(second, "/d/2")));
  host.join();
  // Read after the join, which makes the other thread's write visible here.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(log.lines().back(), "quitting");
}

TEST_F(SampleHost, StoppingTheWatchEndsItAtOnce) {
  // Far longer than a test may take, so the return has to come from stop() and not from idling.
  setup.idle = 1h;
  // The host publishes its watch through this pointer and sets it back to null before it returns,
  // so that nobody is left with a pointer to a watch that has ended.
  std::atomic<FolderWatch*> watching{nullptr};
  setup.watching = &watching;
  int status = -1;
  std::thread host([&] { status = runSampleHost(setup, files, files, log); });
  ASSERT_TRUE(log.waitFor("published "));
  while (watching.load() == nullptr) std::this_thread::sleep_for(1ms);
  watching.load()->stop();
  host.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(watching.load(), nullptr);
}

// Work, Work/Invoices and Photos make three destinations, and Invoices below Work makes the depth
// two. The tree's own folder is not counted.
TEST_F(SampleHost, PublishesTheTreeOfAFolder) {
  fs::create_directories(root.path() / "tree/Work/Invoices");
  fs::create_directories(root.path() / "tree/Photos");
  setup.tree = (root.path() / "tree").string();
  EXPECT_EQ(runSampleHost(setup, files, files, log), 0);
  ASSERT_FALSE(log.lines().empty());
  // Compares just the start of the line, as further text may follow the depth.
  EXPECT_TRUE(log.lines().front().starts_with("published " + *setup.tree + ": menu: 3 destinations, depth 2"))
      << log.lines().front();
}

// The missing Requests folder shows that publishing comes first: a host with nothing to publish
// must not begin to take requests.
TEST_F(SampleHost, WhatItCannotPublishEndsIt) {
  setup.snapshotFile = (root.path() / "missing.json").string();
  EXPECT_EQ(runSampleHost(setup, files, files, log), 1);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"not published: cannot read " + setup.snapshotFile +
                                                   ": No such file or directory"}));
  EXPECT_FALSE(fs::exists(requests));
}

#if defined(SKIFFWISE_SAMPLE_HOST)
// The executable as it is laid out here, beside the sample in Resources,
// started by its own path or through a link in another folder: it finds its
// Resources from where it is, not from how it was named.
TEST_F(SampleHost, TheProgramPublishesTheSampleFromItsResourcesUntilTerminated) {
  const std::string link = (root.path() / "Skiffwise").string();
  fs::create_symlink(SKIFFWISE_SAMPLE_HOST, link);
  for (const std::string& program : {std::string(SKIFFWISE_SAMPLE_HOST), link}) {
    SCOPED_TRACE(program);
    // Without this, the second run would find the Requests folder of the first and stop waiting
    // before its own program was ready.
    fs::remove_all(exchange);
    const std::string err = (root.path() / "err").string();
    const pid_t child = spawnProgram({program, "--home", (root.path() / "home").string()}, {.err = err});
    const std::string snapshot = exchange + std::string(kSnapshotFileName);
    // Waits at most ten seconds, 1000 tries of 10 ms, for the folder that is made after
    // publishing.
    for (int tries = 0; tries < 1000 && !fs::exists(requests); ++tries) std::this_thread::sleep_for(10ms);
    // Its watch begins right after it makes Requests.
    std::this_thread::sleep_for(200ms);
    kill(child, SIGTERM);
    // An exit status of 0 means that the program handled SIGTERM and ended by itself, as the
    // signal would otherwise have killed it.
    EXPECT_EQ(exitStatusOf(child), 0);
    EXPECT_EQ(fileContent(snapshot), fileContent(setup.snapshotFile));
    // An unreadable file becomes empty text, which fails the checks below without ending the test.
    const auto said = fileContent(err).value_or("");
    EXPECT_TRUE(said.starts_with("Skiffwise: published ")) << said;
    EXPECT_TRUE(said.ends_with("Skiffwise: quitting\n")) << said;
  }
}
#endif

}  // namespace
}  // namespace skiffwise
