#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace skiffwise {

// A pattern for mkdtemp: prefix and six X's in $TMPDIR, or in /tmp when
// that is unset or empty.
inline std::string temporaryPattern(const std::string& prefix) {
  const char* folder = getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/" + prefix + "-XXXXXX";
}

// A fresh directory in $TMPDIR (or /tmp), removed with all it holds on
// destruction.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    std::string pattern = temporaryPattern("skiffwise-test");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  ~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace skiffwise
