/*
 * Runs PosixFileSystem against real files in temporary directories: reading a file whole, making a
 * folder with its parents, and writing a new file atomically, plus the request file names drawn
 * through it. Results are judged by the state left on disk as well as by the returned fault.
 * Errors of mkdir are injected by call number, while failing writes are provoked for real in an
 * unprivileged child, which sends its findings back as one string.
 */
#include "platform/posix/PosixFileSystem.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "exchange/FileSizeBounds.h"
#include "exchange/RequestFileName.h"
#include "platform/testing/FaultInjectingFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/support/FileContent.h"
#include "tests/support/Unprivileged.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

// Has the form of a request file name. It starts with a digit and so sorts before earlier.json,
// which the tree expected in WriteLands relies on.
constexpr const char* kName = "0C1B7C33-8F5E-4D2A-9B61-3A5E0F2D4C18.json";

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be read at once.
void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Every entry below root with the content of each file, so that any change shows.
std::string treeOf(const fs::path& root) {
  // Directory iteration has no set order; the sorted set makes two listings of the same tree
  // compare equal.
  std::set<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string relative = fs::relative(entry.path(), root).string();
    // A folder ends in a slash and a file has an equals sign, so an empty file and a folder of the
    // same name give different lines.
    lines.insert(entry.is_directory() ? relative + "/" : relative + "=" + *fileContent(entry.path()));
  }
  std::string tree;
  for (const auto& line : lines) tree += line + "\n";
  return tree;
}

// Byte i is i * 7 mod 256, so index 37 holds 259 - 256 = 3. As 7 and 256 share no factor, the
// pattern repeats only after 256 bytes, and a block shifted by less than that shows up.
std::string patterned(std::size_t size) {
  std::string content(size, '\0');
  for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<char>((i * 7) % 256);
  return content;
}

// Folds every fault into nullopt for tests that care only whether the content came back. The view
// is copied into a string before the result that holds the bytes goes away.
std::optional<std::string> readWhole(const fs::path& path) {
  PosixFileSystem files;
  auto read = files.readWholeFile(path.string(), kMaxSnapshotFileSize);
  if (!std::holds_alternative<WholeFile>(read)) return std::nullopt;
  return std::string(std::get<WholeFile>(read).bytes.view());
}

TEST(ReadWholeFile, ReadsARegularFileWholeWithItsStatusBeforeAndAfter) {
  const TemporaryDirectory dir;
  PosixFileSystem files;
  // Around the 64 KiB growth step, and well past it.
  for (const std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 300001u}) {
    const fs::path path = dir.path() / ("file" + std::to_string(size));
    writeFile(path, patterned(size));
    auto read = files.readWholeFile(path.string(), kMaxSnapshotFileSize);
    ASSERT_TRUE(std::holds_alternative<WholeFile>(read)) << size;
    const auto& whole = std::get<WholeFile>(read);
    EXPECT_EQ(whole.bytes.view(), patterned(size)) << size;
    EXPECT_EQ(whole.opened.size, size);
    EXPECT_EQ(whole.opened.kind, FileKind::regular);
    // Nothing writes to the file during the read, so the status taken before and the one taken
    // after must agree.
    EXPECT_EQ(whole.afterRead.modified, whole.opened.modified);
  }
}

TEST(ReadWholeFile, FollowsALinkToARegularFile) {
  const TemporaryDirectory dir;
  writeFile(dir.path() / "target", "content");
  fs::create_symlink(dir.path() / "target", dir.path() / "link");
  EXPECT_EQ(readWhole(dir.path() / "link"), "content");
}

// A blocking read would hang the test rather than fail it.
TEST(ReadWholeFile, FailsForAnythingButARegularFile) {
  const TemporaryDirectory dir;
  const fs::path fifo = dir.path() / "fifo";
  // Nobody opens this FIFO for writing, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir.path() / "link-to-fifo");
  fs::create_directory(dir.path() / "directory");
  fs::create_directory_symlink(dir.path() / "directory", dir.path() / "link-to-directory");
  // Reading this device never reaches an end, so it has to be refused by its kind, also when
  // reached through a link.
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
  // Refusal must differ from empty content: /dev/null reads as zero bytes, and an empty string
  // here would fail the comparison with nullopt.
  for (const auto& path : paths) EXPECT_EQ(readWhole(path), std::nullopt) << path;
  PosixFileSystem files;
  // readWhole hides the cause, so the call is made directly here to check that the fault carries
  // both the errno value and its text.
  const auto missing = files.readWholeFile((dir.path() / "missing").string(), kMaxSnapshotFileSize);
  ASSERT_TRUE(std::holds_alternative<FileFault>(missing));
  EXPECT_EQ(std::get<FileFault>(missing).error, ENOENT);
  EXPECT_EQ(std::get<FileFault>(missing).reason, std::strerror(ENOENT));
}

TEST(RequestFileName, IsAFreshCanonicalUpperCaseVersion4Uuid) {
  // The third group must start with the version digit 4 and the fourth with a variant digit of 8,
  // 9, A or B. Lower-case digits do not match.
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.json");
  PosixFileSystem files;
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    const auto name = newRequestFileName(files);
    ASSERT_TRUE(name.has_value());
    // 32 hexadecimal digits, 4 hyphens and the 5 characters of ".json" make 41.
    EXPECT_EQ(name->size(), 41u);
    EXPECT_TRUE(std::regex_match(*name, form)) << *name;
    EXPECT_TRUE(isRequestFileName(*name)) << *name;
    names.insert(*name);
  }
  // The set drops duplicates, so a size of 200 means that no name came twice.
  EXPECT_EQ(names.size(), 200u);
}

class CreateFolderWithParents : public testing::TestWithParam<const char*> {};

// Private to the user whatever the umask, which can only narrow it.
TEST_P(CreateFolderWithParents, MakesEveryMissingLevelPrivate) {
  // Under mask 0 the mode 0700 can come only from the code itself. The masks 022 and 077 clear
  // group and other bits alone, which 0700 does not have, so the result must be the same for all
  // three.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    const TemporaryDirectory root;
    // The umask belongs to the whole process. It is set after the temporary directory is made and
    // put back before the expectations, so only the call under test runs with it.
    const mode_t before = umask(mask);
    PosixFileSystem files;
    const auto fault = files.createFolderWithParents((root.path() / GetParam()).string());
    umask(before);
    // The message is evaluated only when the expectation fails, so the reason is read only when
    // there is a fault.
    EXPECT_FALSE(fault) << fault->reason;
    for (const char* level : {"a", "a/b", "a/b/c"}) {
      const auto status = fs::status(root.path() / level);
      EXPECT_EQ(status.type(), fs::file_type::directory) << level;
      EXPECT_EQ(status.permissions(), fs::perms(0700)) << level << " under umask " << mask;
    }
  }
}

// A trailing slash and a doubled one must give the same three levels as the plain path.
INSTANTIATE_TEST_SUITE_P(PathForms, CreateFolderWithParents, testing::Values("a/b/c", "a/b/c/", "a//b/c"));

// The first level that could not be made and why, not the levels that then
// could not be made below it; a sandbox that refuses a level that exists is
// no fault.
TEST(CreateFolderWithParentsThatFails, SaysWhichLevelFailedFirstAndWhy) {
  const TemporaryDirectory root;
  const std::string base = root.path().string();
  // The mkdir calls: every component of base, then a, b and c.
  const std::size_t levels = static_cast<std::size_t>(std::count(base.begin(), base.end(), '/'));
  // With a base such as /tmp/x, levels is 2: the third mkdir makes a, the fourth makes a/b, and
  // the second is for x itself. As x exists already, its EPERM must not be reported, and the empty
  // reason stands for no fault.
  const struct {
    std::size_t nth;
    int error;
    std::string reason;
  } cases[] = {
      {levels + 1, EACCES, "cannot create " + base + "/a: " + std::strerror(EACCES)},
      {levels + 2, EROFS, "cannot create " + base + "/a/b: " + std::strerror(EROFS)},
      {levels, EPERM, ""},
  };
  for (const auto& c : cases) {
    // An earlier row may have made some of these levels; each row starts without them.
    fs::remove_all(root.path() / "a");
    FaultInjectingFileSystem files;
    files.calls.fail(SystemCalls::Call::mkdir, c.nth, c.error);
    const auto fault = files.createFolderWithParents(base + "/a/b/c/");
    EXPECT_EQ(fault ? fault->reason : "", c.reason);
    EXPECT_EQ(fault ? fault->error : 0, c.reason.empty() ? 0 : c.error);
  }
  // A plain file in the way already exists for mkdir, so the fault shows only one level further
  // down, as ENOTDIR for file/b.
  writeFile(root.path() / "file", "");
  PosixFileSystem files;
  const auto fault = files.createFolderWithParents(base + "/file/b");
  ASSERT_TRUE(fault);
  EXPECT_EQ(fault->reason, "cannot create " + base + "/file/b: " + std::strerror(ENOTDIR));
}

TEST(CreateFolderWithParentsOfExistingFolder, LeavesItAndItsFilesUnchanged) {
  const TemporaryDirectory root;
  const fs::path folder = root.path() / "a" / "Requests";
  fs::create_directories(folder / "inner");
  // A mode other than the 0700 given to new levels, so that resetting an existing folder would
  // show. treeOf does not record modes, hence the separate check at the end.
  fs::permissions(folder, fs::perms(0750));
  writeFile(folder / kName, "earlier request");
  const std::string before = treeOf(root.path());

  PosixFileSystem files;
  files.createFolderWithParents(folder.string());

  EXPECT_EQ(treeOf(root.path()), before);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms(0750));
}

// One row of WriteLands. The label becomes part of the test name, where googletest takes only
// letters, digits and underscores; the folder is appended to the temporary root and may end in a
// slash.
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
  // A neighbour that must survive the write untouched.
  writeFile(requests / "earlier.json", "earlier request");

  PosixFileSystem files;
  const std::optional<FileFault> fault =
      files.writeNewFileAtomically((root.path() / GetParam().folder).string(), kName, GetParam().bytes);
  EXPECT_FALSE(fault) << fault->reason;

  // The whole folder is compared, so a temporary file left behind would fail the test just as
  // wrong bytes would.
  EXPECT_EQ(treeOf(requests),
            std::string(kName) + "=" + GetParam().bytes + "\nearlier.json=earlier request\n");
}

// The binary row gives its length of 4 because it starts with a NUL. The last row is 64 << 10 =
// 65536 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteLands,
    testing::Values(LandingCase{"Request", R"({"op":"ask","dest":"\/Volumes\/Archive","sources":["\/a"]})",
                                "Requests"},
                    LandingCase{"FolderWithSlash", "{}", "Requests/"}, LandingCase{"Empty", "", "Requests"},
                    LandingCase{"Binary", std::string("\0\xff\n\r", 4), "Requests"},
                    LandingCase{"SixtyFourKibibytes", std::string(64 << 10, 'x'), "Requests"}),
    [](const auto& row) { return std::string(row.param.label); });

// One way for a write to fail. setUp is a plain function pointer, so the lambdas in the table
// cannot capture; it gets the Requests path before anything exists there. The error is the errno
// value whose text the description must contain.
struct FailureCase {
  const char* label;
  void (*setUp)(const fs::path& requests);
  int error;
};

class WriteFails : public testing::TestWithParam<FailureCase> {};

// The child reports the description, the folder, the tree before and the tree after, separated by NULs.
TEST_P(WriteFails, WithADescriptionAndLeavesEverythingAsItWas) {
  const FailureCase& failure = GetParam();
  // Permission bits do not hold root back, so the read-only row needs an unprivileged process. A
  // child also keeps the lowered file size limit and the ignored signal of the last row out of the
  // other tests.
  const std::string report = reportOfUnprivilegedChild([&] {
    const TemporaryDirectory root;
    const fs::path requests = root.path() / "Requests";
    failure.setUp(requests);
    const std::string before = treeOf(root.path());
    PosixFileSystem files;
    const std::optional<FileFault> fault =
        files.writeNewFileAtomically(requests.string(), kName, std::string(4096, 'r'));
    const std::string description = fault ? fault->reason : "<written>";
    const std::string after = treeOf(root.path());
    // Comes after both trees are taken. Without write permission on a folder nothing in it can be
    // removed, so the owner's rights are given back; Requests may be a plain file or missing,
    // hence the check.
    fs::permissions(root.path(), fs::perms::owner_all);
    if (fs::is_directory(requests)) fs::permissions(requests, fs::perms::owner_all);
    // Neither a path nor an error text can hold a NUL, and the files set up here have none either,
    // so the separators cannot be mistaken for content.
    return description + '\0' + requests.string() + '\0' + before + '\0' + after;
  });

  const auto first = report.find('\0');
  const auto second = report.find('\0', first + 1);
  const auto third = report.find('\0', second + 1);
  ASSERT_NE(third, std::string::npos) << report;
  const std::string description = report.substr(0, first);
  const std::string childFolder = report.substr(first + 1, second - first - 1);
  // The folder name is random to the child's run and has to come from the report before the
  // description can be searched for it.
  EXPECT_NE(description.find(childFolder), std::string::npos) << description;
  EXPECT_NE(description.find(std::strerror(failure.error)), std::string::npos) << description;
  // Equal trees mean that no temporary or partial file stays behind and that a file already under
  // the name keeps its content.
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
                                                       // Mode 0555 still allows listing and entering the
                                                       // folder, so treeOf works, but no entry can be
                                                       // created in it.
                                                       fs::permissions(requests, fs::perms(0555));
                                                     },
                                                     EACCES},
                                         FailureCase{"NameIsTaken",
                                                     [](const fs::path& requests) {
                                                       fs::create_directory(requests);
                                                       // A plain rename would silently replace this file;
                                                       // the write has to report EEXIST instead.
                                                       writeFile(requests / kName, "earlier request");
                                                     },
                                                     EEXIST},
                                         // The first write comes up short and the next one fails.
                                         FailureCase{"FileSizeLimitIsReached",
                                                     [](const fs::path& requests) {
                                                       fs::create_directory(requests);
                                                       // The default action of SIGXFSZ ends the process.
                                                       // Only when it is ignored does write return EFBIG.
                                                       signal(SIGXFSZ, SIG_IGN);
                                                       // The content is 4096 bytes, so at most the first
                                                       // 1024 fit before the limit stops the write.
                                                       const rlimit limit{1024, 1024};
                                                       setrlimit(RLIMIT_FSIZE, &limit);
                                                     },
                                                     EFBIG}),
                         [](const auto& row) { return std::string(row.param.label); });

}  // namespace
}  // namespace skiffwise
