/*
 * Checks the two helpers that cut and join path text, neither of which needs the files to exist.
 */
#include "exchange/FilePath.h"

#include <gtest/gtest.h>

#include <string>

namespace skiffwise {
namespace {

TEST(FilePath, TrailingSlashesGoButTheRootStays) {
  // Only the end is trimmed: "/a//b/" keeps its inner double slash, and "///" shrinks to "/" and
  // not to nothing.
  const struct {
    const char* path;
    const char* without;
  } cases[] = {
      {"/a/b", "/a/b"}, {"/a/b/", "/a/b"}, {"/a/b///", "/a/b"}, {"/", "/"},
      {"///", "/"},     {"", ""},          {"a/", "a"},         {"/a//b/", "/a//b"},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutTrailingSlashes(c.path), c.without) << c.path;
}

TEST(FilePath, ANameJoinsItsFolderWithOneSlash) {
  const struct {
    const char* folder;
    const char* name;
    const char* path;
  } cases[] = {
      {"/a", "b", "/a/b"},
      {"/a/", "b", "/a/b"},
      {"/", "b", "/b"},
      {"/a/", ".b.part", "/a/.b.part"},
  };
  // A folder's own final slash isn't doubled.
  for (const auto& c : cases) EXPECT_EQ(pathIn(c.folder, c.name), c.path) << c.folder << " " << c.name;
}

}  // namespace
}  // namespace skiffwise
