#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/vfs.h>
#else
#include <sys/mount.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace skiffwise {

// A fresh folder under SKIFFWISE_BENCH_DIR (default: the working
// directory), removed afterwards. Flushes cost nothing on tmpfs, so the
// figures would say nothing about a disk: there the benchmark is skipped,
// unless SKIFFWISE_BENCH_TMPFS=1 asks for the work without the disk's noise.
class BenchFolder {
 public:
  BenchFolder(benchmark::State& state, std::string_view prefix) {
    const char* base = std::getenv("SKIFFWISE_BENCH_DIR");
    std::string pattern = std::string(base != nullptr ? base : ".");
    pattern += '/';
    pattern += prefix;
    pattern += "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      state.SkipWithError("cannot create a folder under SKIFFWISE_BENCH_DIR");
      return;
    }
    path_ = std::filesystem::absolute(pattern).string();
    if (!onDisk(path_) && !tmpfsAsked())
      state.SkipWithError("SKIFFWISE_BENCH_DIR must lie on a disk-backed file system, not tmpfs");
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  ~BenchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  [[nodiscard]] const std::string& path() const { return path_; }

 private:
  static bool tmpfsAsked() {
    const char* asked = std::getenv("SKIFFWISE_BENCH_TMPFS");
    return asked != nullptr && std::string_view(asked) == "1";
  }

  static bool onDisk(const std::string& path) {
    struct statfs fileSystem {};
    if (statfs(path.c_str(), &fileSystem) != 0) return false;
#if defined(__linux__)
    return fileSystem.f_type != TMPFS_MAGIC;
#else
    return std::string_view(fileSystem.f_fstypename) != "tmpfs";
#endif
  }

  std::string path_;
};

}  // namespace skiffwise
