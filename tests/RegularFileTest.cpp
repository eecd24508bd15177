/*
 * Checks readRegularFile on real files: a regular file comes back whole, directly or through a
 * symbolic link, and everything else tried gives nullopt.
 */
#include "exchange/RegularFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/TemporaryDirectory.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

// The temporary stream closes the file at the end of the statement, before the test reads it.
void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Repeats only every 256 bytes, since 7 and 256 share no factor: 0, 7, 14 and so on, with 3 at
// index 37. Lost or misplaced bytes thus show, where a constant fill would hide them.
std::string patterned(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7) % 256);
  return content;
}

TEST(RegularFile, ReadsARegularFileWhole) {
  const TemporaryDirectory dir;
  // Around the 64 KiB growth step, and well past it.
  for (const std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 300001u}) {
    const fs::path path = dir.path() / ("file" + std::to_string(size));
    writeFile(path, patterned(size));
    EXPECT_EQ(readRegularFile(path), patterned(size)) << size;
  }
}

TEST(RegularFile, FollowsALinkToARegularFile) {
  const TemporaryDirectory dir;
  writeFile(dir.path() / "target", "content");
  fs::create_symlink(dir.path() / "target", dir.path() / "link");
  EXPECT_EQ(readRegularFile(dir.path() / "link"), "content");
}

// A blocking read would hang the test rather than fail it.
TEST(RegularFile, GivesNoneForAnythingButARegularFile) {
  const TemporaryDirectory dir;
  const fs::path fifo = dir.path() / "fifo";
  // With no writer, an ordinary blocking open of this FIFO would not return.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir.path() / "link-to-fifo");
  fs::create_directory(dir.path() / "directory");
  fs::create_directory_symlink(dir.path() / "directory", dir.path() / "link-to-directory");
  // An endless device behind a link: the kind that counts is that of the target, not of the link.
  fs::create_symlink("/dev/zero", dir.path() / "link-to-zero");
  fs::create_symlink(dir.path() / "missing", dir.path() / "dangling-link");

  const std::vector<fs::path> paths = {fifo,
                                       dir.path() / "link-to-fifo",
                                       dir.path() / "directory",
                                       dir.path() / "link-to-directory",
                                       "/dev/zero",
                                       "/dev/null",
                                       dir.path() / "link-to-zero",
                                       dir.path() / "missing",
                                       dir.path() / "dangling-link"};
  // /dev/null would read as an empty string, which is not nullopt, so this also tells refusal from
  // an empty file.
  for (const auto& path : paths) EXPECT_EQ(readRegularFile(path), std::nullopt) << path;
}

}  // namespace
}  // namespace skiffwise
