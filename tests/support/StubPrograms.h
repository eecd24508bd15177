#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace skiffwise {

// Writes folder/name as an executable shell script with body.
inline void writeStub(const std::filesystem::path& folder, const std::string& name, const std::string& body) {
  const auto path = folder / name;
  std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body << "\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec);
}

// Makes folder the whole PATH for as long as it lives, so that no real tool
// answers in a stub's place (a Mac has them all). Stubs name other programs
// by their full path.
class StubsAlone {
 public:
  explicit StubsAlone(const std::filesystem::path& folder) {
    const char* old = getenv("PATH");
    if (old != nullptr) old_ = old;
    setenv("PATH", folder.c_str(), 1);
  }
  StubsAlone(const StubsAlone&) = delete;
  StubsAlone& operator=(const StubsAlone&) = delete;
  ~StubsAlone() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

}  // namespace skiffwise
