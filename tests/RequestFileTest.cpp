/*
 * Exercises the free functions that put a request file in place: drawing a name, making the folder
 * with its parents, and writing a new file atomically. Success and failure are both judged by
 * listing the directory tree, so leftovers count as much as the content. Failing writes run in an
 * unprivileged child, whose report is taken apart and checked in the parent.
 */
#include "exchange/RequestFile.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "exchange/RegularFile.h"
#include "tests/TemporaryDirectory.h"
#include "tests/support/Unprivileged.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

// Sorts before earlier.json, as a digit comes before a letter; the tree expected in WriteLands
// depends on that order.
constexpr const char* kName = "0C1B7C33-8F5E-4D2A-9B61-3A5E0F2D4C18.json";

// The file is closed when the temporary stream dies at the end of the statement, so its content is
// on hand for the next step.
void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Every entry below root with the content of each file, so that any change shows.
std::string treeOf(const fs::path& root) {
  // Sorted, because the iterator promises no order and trees are compared as plain strings.
  std::set<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    // The slash and the equals sign keep a folder apart from an empty file of the same name.
    lines.insert(entry.is_directory() ? relative + "/" : relative + "=" + *readRegularFile(entry.path()));
  }
  std::string tree;
  for (const auto& line : lines) tree += line + "\n";
  return tree;
}

TEST(RequestFileName, IsAFreshCanonicalUpperCaseVersion4Uuid) {
  // The fixed 4 is the UUID version and the 8, 9, A or B the variant; the match covers the whole
  // name, suffix included.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.json");
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    const auto name = newRequestFileName();
    ASSERT_TRUE(name.has_value());
    EXPECT_EQ(name->size(), 41u);
    EXPECT_TRUE(std::regex_match(*name, form)) << *name;
    names.insert(*name);
  }
  // Duplicates would collapse in the set and leave fewer than 200.
  EXPECT_EQ(names.size(), 200u);
}

class CreateFolderWithParents : public testing::TestWithParam<const char*> {};

TEST_P(CreateFolderWithParents, MakesEveryMissingLevelWithDefaultAttributes) {
  const TemporaryDirectory root;
  // Fixes the umask so that the outcome does not depend on the caller's: a default mode of 0777
  // less 022 is 0755. It applies to the whole process and is therefore restored straight after the
  // call.
  const mode_t mask = umask(022);
  createFolderWithParents((root.path() / GetParam()).string());
  umask(mask);
  for (const char* level : {"a", "a/b", "a/b/c"}) {
    const auto status = fs::status(root.path() / level);
    EXPECT_EQ(status.type(), fs::file_type::directory) << level;
    EXPECT_EQ(status.permissions(), fs::perms(0755)) << level;
  }
}

// Trailing and doubled slashes must not add or lose a level.
INSTANTIATE_TEST_SUITE_P(PathForms, CreateFolderWithParents, testing::Values("a/b/c", "a/b/c/", "a//b/c"));

TEST(CreateFolderWithParentsOfExistingFolder, LeavesItAndItsFilesUnchanged) {
  const TemporaryDirectory root;
  const fs::path folder = root.path() / "a" / "Requests";
  fs::create_directories(folder / "inner");
  // Differs from the 0755 that new levels get under a umask of 022, so a folder made anew or reset
  // would be noticed. The tree listing leaves modes out, so they are compared on their own.
  fs::permissions(folder, fs::perms(0750));
  writeFile(folder / kName, "earlier request");
  const std::string before = treeOf(root.path());

  createFolderWithParents(folder.string());

  EXPECT_EQ(treeOf(root.path()), before);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0750));
}

// One row of WriteLands: the bytes to write and the folder as spelled by the caller, relative to
// the temporary root. The label serves as test name and must be alphanumeric.
struct LandingCase {
  const char* label;
  std::string bytes;
  const char* folder;
};

class WriteLands : public testing::TestWithParam<LandingCase> {};

TEST_P(WriteLands, WithExactlyTheBytesBesideTheFilesAlreadyThere) {
  const TemporaryDirectory root;
  const fs::path requests = root.path() / "Requests";
  fs::create_directory(requests);
  writeFile(requests / "earlier.json", "earlier request");

  // No description means success; the function returns text only for a failure.
  EXPECT_EQ(writeNewFileAtomically((root.path() / GetParam().folder).string(), kName, GetParam().bytes),
            std::nullopt);

  // Lists everything in the folder, so a temporary file that outlived the write would show as an
  // extra line.
  EXPECT_EQ(treeOf(requests),
            std::string(kName) + "=" + GetParam().bytes + "\nearlier.json=earlier request\n");
}

// Covers empty content, a NUL inside the bytes, for which the length 4 is given, and 65536 bytes
// in one go.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteLands,
    testing::Values(LandingCase{"Request", R"({"op":"ask","dest":"\/Volumes\/Archive","sources":["\/a"]})",
                                "Requests"},
                    LandingCase{"FolderWithSlash", "{}", "Requests/"}, LandingCase{"Empty", "", "Requests"},
                    LandingCase{"Binary", std::string("\0\xff\n\r", 4), "Requests"},
                    LandingCase{"SixtyFourKibibytes", std::string(64 << 10, 'x'), "Requests"}),
    [](const auto& row) { return std::string(row.param.label); });

// setUp prepares the obstacle at the Requests path, which does not exist when it is called. Being
// a plain function pointer, it takes only lambdas without captures.
struct FailureCase {
  const char* label;
  void (*setUp)(const fs::path& requests);
  int error;
};

class WriteFails : public testing::TestWithParam<FailureCase> {};

// The child reports the description, the folder, the tree before and the tree after, separated by NULs.
TEST_P(WriteFails, WithADescriptionAndLeavesEverythingAsItWas) {
  const FailureCase& failure = GetParam();
  // Root would pass the permission check of the read-only row, and the size limit set by the last
  // row would stay with the process, so the write runs in a child without privileges.
  const std::string report = reportOfUnprivilegedChild([&] {
    const TemporaryDirectory root;
    const fs::path requests = root.path() / "Requests";
    failure.setUp(requests);
    const std::string before = treeOf(root.path());
    const auto description = writeNewFileAtomically(requests.string(), kName, std::string(4096, 'r'));
    const std::string after = treeOf(root.path());
    // Gives the owner's rights back once both trees are recorded, as entries of a read-only folder
    // cannot be removed. The check below skips a Requests that is missing or a plain file.
    fs::permissions(root.path(), fs::perms::owner_all);
    if (fs::is_directory(requests)) fs::permissions(requests, fs::perms::owner_all);
    // On an unexpected success the placeholder text travels in place of a description, and the
    // search for the folder name in the parent then fails.
    return description.value_or("<none>") + '\0' + requests.string() + '\0' + before + '\0' + after;
  });

  const auto first = report.find('\0');
  const auto second = report.find('\0', first + 1);
  const auto third = report.find('\0', second + 1);
  ASSERT_NE(third, std::string::npos) << report;
  const std::string description = report.substr(0, first);
  const std::string childFolder = report.substr(first + 1, second - first - 1);
  // The temporary folder exists only in the child, so its path is taken from the report.
  EXPECT_NE(description.find(childFolder), std::string::npos) << description;
  EXPECT_NE(description.find(std::strerror(failure.error)), std::string::npos) << description;
  // The part after the third NUL is the tree afterwards, the part between the second and third the
  // tree before; a failed write may not change anything.
  EXPECT_EQ(report.substr(third + 1), report.substr(second + 1, third - second - 1));
}

INSTANTIATE_TEST_SUITE_P(Table, WriteFails,
                         testing::Values(FailureCase{"RequestsIsAPlainFile",
                                                     [](const fs::path& requests) {
                                                       writeFile(requests, "not a folder");
                                                     },
                                                     ENOTDIR},
                                         FailureCase{"RequestsIsMissing", [](const fs::path&) {}, ENOENT},
                                         FailureCase{"RequestsIsNotWritable",
                                                     [](const fs::path& requests) {
                                                       fs::create_directory(requests);
                                                       // Leaves read and search permission, so the tree can
                                                       // still be listed while creating a file is refused.
                                                       fs::permissions(requests, fs::perms(0555));
                                                     },
                                                     EACCES},
                                         FailureCase{"NameIsTaken",
                                                     [](const fs::path& requests) {
                                                       fs::create_directory(requests);
                                                       // An existing request under the same name must be
                                                       // refused and kept, not replaced.
                                                       writeFile(requests / kName, "earlier request");
                                                     },
                                                     EEXIST},
                                         // The first write comes up short and the next one fails.
                                         FailureCase{"FileSizeLimitIsReached",
                                                     [](const fs::path& requests) {
                                                       fs::create_directory(requests);
                                                       // Otherwise the signal would end the child before
                                                       // write could return EFBIG.
                                                       signal(SIGXFSZ, SIG_IGN);
                                                       // Smaller than the 4096 bytes written, so the
                                                       // failure comes after part of the content is already
                                                       // on disk and that part has to be cleaned up.
                                                       const rlimit limit{1024, 1024};
                                                       setrlimit(RLIMIT_FSIZE, &limit);
                                                     },
                                                     EFBIG}),
                         [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace skiffwise
