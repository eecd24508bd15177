// The host side against the least a host could do: taking queued requests
// against a bare loop of the same calls; publishing against a bare
// write, flush, rename and folder flush of the same bytes.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/BenchFolder.h"
#include "bench/support/GeneratedSnapshot.h"
#include "exchange/ExchangeDirectory.h"
#include "exchange/MoveRequest.h"
#include "exchange/RequestFileName.h"
#include "host/DeliveryLine.h"
#include "host/HostPaths.h"
#include "host/RequestTaker.h"
#include "host/SnapshotPublisher.h"
#include "platform/posix/PosixHostFileSystem.h"

namespace {

using namespace skiffwise;

constexpr int kQueued = 10'000;
constexpr std::size_t kSnapshotNodes = 100'000;

const std::string kRequest =
    R"({"op":"ask","dest":"\/Volumes\/Archive\/Projects\/2025","sources":["\/Users\/me\/Documents\/)"
    R"(Invoices\/march.pdf","\/Users\/me\/Documents\/Invoices\/april.pdf","\/Users\/me\/Desktop\/n.txt"]})";

// An exchange directory in a fresh folder on a disk: a publish on tmpfs
// would say nothing about one.
struct BenchExchange {
  explicit BenchExchange(benchmark::State& state)
      : folder(state, "skiffwise-host-bench"),
        path(folder.path().empty() ? std::string() : exchangeDirectoryPath(folder.path())) {
    if (!path.empty()) std::filesystem::create_directories(pathIn(path, kRequestsFolderName));
  }

  const BenchFolder folder;
  const std::string path;
};

// Where both takes print what they took, one write a request as take does.
struct NullOutput {
  NullOutput() : fd(open("/dev/null", O_WRONLY | O_CLOEXEC)) {}
  NullOutput(const NullOutput&) = delete;
  NullOutput& operator=(const NullOutput&) = delete;
  ~NullOutput() { close(fd); }
  void print(std::string_view line) const { benchmark::DoNotOptimize(write(fd, line.data(), line.size())); }

  const int fd;
};

void queueRequests(const std::string& requests) {
  PosixHostFileSystem files;
  for (int i = 0; i < kQueued; ++i) std::ofstream(pathIn(requests, *newRequestFileName(files))) << kRequest;
}

void BM_TakeQueuedRequests(benchmark::State& state) {
  BenchExchange exchange(state);
  PosixHostFileSystem files;
  const NullOutput output;
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    queueRequests(pathIn(exchange.path, kRequestsFolderName));
    state.ResumeTiming();
    RequestTaker taker(files, files, exchange.path);
    int taken = 0;
    std::string line;
    while (true) {
      auto next = taker.next(fileTimeNow());
      const auto* request = std::get_if<TakenRequest>(&next);
      if (request == nullptr) break;
      if (!composeDeliveryLine(line, *request)) break;
      output.print(line);
      if (taker.done(*request)) break;
      ++taken;
    }
    if (taken != kQueued) state.SkipWithError("not every request was taken");
  }
  state.SetItemsProcessed(state.iterations() * kQueued);
}

// The calls that take makes for each request, with nothing ordered or
// checked: list, look at its age, claim it by a rename, open, look at the
// open file, read, close, print and remove.
void BM_BareTakeLoop(benchmark::State& state) {
  BenchExchange exchange(state);
  const std::string requests = pathIn(exchange.path, kRequestsFolderName);
  const std::string claim = pathIn(exchange.path, "claim");
  std::filesystem::create_directories(claim);
  std::vector<char> buffer(64 * 1024);
  const NullOutput output;
  const int from = open(requests.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int to = open(claim.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for ([[maybe_unused]] auto _ : state) {
    state.PauseTiming();
    queueRequests(requests);
    state.ResumeTiming();
    std::vector<std::string> names;
    DIR* folder = opendir(requests.c_str());
    while (const dirent* entry = readdir(folder)) {
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    closedir(folder);
    struct stat status {};
    for (const auto& name : names) {
      benchmark::DoNotOptimize(fstatat(from, name.c_str(), &status, AT_SYMLINK_NOFOLLOW));
      benchmark::DoNotOptimize(renameat(from, name.c_str(), to, name.c_str()));
      const int fd = openat(to, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      benchmark::DoNotOptimize(fstat(fd, &status));
      const ssize_t got = read(fd, buffer.data(), buffer.size());
      close(fd);
      output.print({buffer.data(), got > 0 ? static_cast<std::size_t>(got) : 0});
      unlinkat(to, name.c_str(), 0);
    }
  }
  close(from);
  close(to);
  state.SetItemsProcessed(state.iterations() * kQueued);
}

void BM_PublishSnapshot(benchmark::State& state) {
  BenchExchange exchange(state);
  const std::string& document = bench::generatedSnapshot(kSnapshotNodes);
  PosixHostFileSystem files;
  for ([[maybe_unused]] auto _ : state) {
    // In hand before the publish, as a file read whole is: the bare write
    // starts from bytes in memory too. The publish spoils them.
    state.PauseTiming();
    std::variant<WholeFile, FileFault> read = wholeFileOf(document);
    state.ResumeTiming();
    const auto outcome = publishSnapshot(files, files, exchange.path, std::move(read), "-", fileTimeNow());
    if (outcome.kind != PublishOutcome::Kind::published) state.SkipWithError("the publish failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

// Write, flush, rename and flush the folder, with no check of the bytes.
void BM_BarePublish(benchmark::State& state) {
  BenchExchange exchange(state);
  const std::string& document = bench::generatedSnapshot(kSnapshotNodes);
  const std::string temporary = exchange.path + ".menu-snapshot.json.part";
  const std::string snapshot = exchange.path + std::string(kSnapshotFileName);
  for ([[maybe_unused]] auto _ : state) {
    const int fd = open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    const bool written =
        write(fd, document.data(), document.size()) == static_cast<ssize_t>(document.size()) &&
        fsync(fd) == 0;
    if (close(fd) != 0 || !written || std::rename(temporary.c_str(), snapshot.c_str()) != 0) {
      state.SkipWithError("the bare publish failed");
      break;
    }
    const int folder = open(exchange.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    fsync(folder);
    close(folder);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(document.size()));
}

}  // namespace

BENCHMARK(BM_TakeQueuedRequests)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTakeLoop)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublishSnapshot)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePublish)->UseRealTime()->Unit(benchmark::kMillisecond);
