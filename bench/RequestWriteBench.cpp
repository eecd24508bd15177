/*
 * Times the writing of one request file in three ways: by bare system calls, by
 * writeNewFileAtomically, and by the extension's whole handling of a chosen menu item. The first
 * two draw a new file name in each iteration, so their files pile up in the bench folder until its
 * destructor removes them. Real time is reported because a flush is mostly waiting, which CPU time
 * would miss.
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "bench/support/BenchFolder.h"
#include "exchange/ExchangeDirectory.h"
#include "exchange/HostBundleIdentifier.h"
#include "exchange/RequestFileName.h"
#include "extension/FinderSyncExtension.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/standin/StandInPlatform.h"

namespace {

// A request as the dispatch writes it, about 200 bytes.
const std::string kRequest =
    R"({"op":"ask","dest":"\/Volumes\/Archive\/Projects\/2025","sources":["\/Users\/me\/Documents\/)"
    R"(Invoices\/march.pdf","\/Users\/me\/Documents\/Invoices\/april.pdf","\/Users\/me\/Desktop\/n.txt"]})";

// The bytes are flushed under a hidden name before the rename, so the final name never shows half
// a request. The last flush is for the folder's entry, which the file's own fsync does not cover.
// For "a.json" the temporary is ".a.json.part".
bool bareWrite(const std::string& folder, const std::string& name) {
  const std::string finalPath = folder + "/" + name;
  const std::string temporary = folder + "/." + name + ".part";
  const int fd = open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool written =
      write(fd, kRequest.data(), kRequest.size()) == static_cast<ssize_t>(kRequest.size()) && fsync(fd) == 0;
  // close stands first so that the descriptor is released even after a failed write. A short write
  // counts as a failure and is not resumed.
  if (close(fd) != 0 || !written || std::rename(temporary.c_str(), finalPath.c_str()) != 0) return false;
  const int directory = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0) return false;
  const bool flushed = fsync(directory) == 0;
  return close(directory) == 0 && flushed;
}

void BM_BareWrite(benchmark::State& state) {
  const skiffwise::BenchFolder folder(state, "skiffwise-bench");
  skiffwise::PosixFileSystem files;
  // If BenchFolder has already skipped the state, this loop runs no iteration, so an empty path is
  // never written to.
  for ([[maybe_unused]] auto _ : state) {
    if (!bareWrite(folder.path(), *skiffwise::newRequestFileName(files))) {
      state.SkipWithError("the bare write failed");
      break;
    }
  }
}
BENCHMARK(BM_BareWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_WriteNewFileAtomically(benchmark::State& state) {
  const skiffwise::BenchFolder folder(state, "skiffwise-bench");
  skiffwise::PosixFileSystem files;
  for ([[maybe_unused]] auto _ : state) {
    // A result that tests true is a failure here, the reverse of bareWrite.
    if (files.writeNewFileAtomically(folder.path(), *skiffwise::newRequestFileName(files), kRequest)) {
      state.SkipWithError("writeNewFileAtomically failed");
      break;
    }
  }
}
BENCHMARK(BM_WriteNewFileAtomically)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The whole choice: tag lookup, selection, encoding, folder creation, name
// and the atomic write of the same bytes, with the host reported running.
void BM_Dispatch(benchmark::State& state) {
  const skiffwise::BenchFolder home(state, "skiffwise-bench");
  // The set-up below lies outside the timed loop and would run even on a skipped state.
  if (home.path().empty()) return;
  const std::string exchange = skiffwise::exchangeDirectoryPath(home.path());
  std::filesystem::create_directories(exchange);
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // the menu is asked for.
  std::ofstream(exchange + "menu-snapshot.json")
      << R"({"generated":"2025-03-14T09:26:53Z","roots":[)"
      << R"({"name":"2025","path":"/Volumes/Archive/Projects/2025",)"
      << R"("children":[]}]})";
  skiffwise::StandInPlatform platform;
  platform.userDatabase = skiffwise::StandInPlatform::UserDatabase::entryWithHome;
  platform.userDatabaseHome = home.path();
  platform.runningApplications[std::string(skiffwise::kHostBundleIdentifier)] = 1;
  platform.selection =
      std::vector{skiffwise::FileURL::fromPath("/Users/me/Documents/Invoices/march.pdf", false),
                  skiffwise::FileURL::fromPath("/Users/me/Documents/Invoices/april.pdf", false),
                  skiffwise::FileURL::fromPath("/Users/me/Desktop/n.txt", false)};
  skiffwise::PosixFileSystem files;
  skiffwise::SkiffwiseSyncExtension extension(platform, files, files);
  if (!extension.menu(0)) return state.SkipWithError("no menu");
  const auto chosen = platform.makeItem("", skiffwise::Action::none, "");
  chosen->setTag(0);
  for ([[maybe_unused]] auto _ : state) extension.destinationChosen(*chosen);
  // The loop gets no result from destinationChosen, so a logged line is what marks the run as
  // failed.
  if (!platform.logLines.empty()) state.SkipWithError(platform.logLines.front().c_str());
}
BENCHMARK(BM_Dispatch)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
