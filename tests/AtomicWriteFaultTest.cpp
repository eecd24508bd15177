/*
 * Checks what writeNewFileAtomically does when chosen system calls fail, by looking at the
 * returned fault, the folder's entries and the file's bytes. One table holds errors that lead to
 * another way of giving the file its name, a second holds errors that end the write. Separate
 * tests cover interrupted and short writes and failures once the name exists. Each run has its own
 * folder and file system object, so no fault carries over to the next.
 */
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/FaultInjectingFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/support/FileContent.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;
using Call = SystemCalls::Call;

constexpr const char* kName = "0C1B7C33-8F5E-4D2A-9B61-3A5E0F2D4C18.json";
constexpr const char* kBytes = R"({"op":"ask","dest":"\/w","sources":["\/a"]})";

// Lists hidden entries too, in no set order. Comparing the result with a single name therefore
// also shows that no temporary file was left beside it.
std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// One failure to inject: the nth call of this kind, counted from when the fault is registered.
struct Fault {
  Call call;
  std::size_t nth;
  int error;
};

// Each fallback of the no-replace step is reached by failing the step
// before it with an error that selects the next.
struct FallbackCase {
  const char* label;
  std::vector<Fault> faults;
  // How often link and the plain rename must have been called, failed calls included.
  std::size_t links;
  std::size_t plainRenames;
};

class NoReplaceFallbacks : public testing::TestWithParam<FallbackCase> {};

TEST_P(NoReplaceFallbacks, LandTheFileUnderItsNameAlone) {
  const TemporaryDirectory folder;
  FaultInjectingFileSystem files;
  for (const Fault& fault : GetParam().faults) files.calls.fail(fault.call, fault.nth, fault.error);

  const std::optional<FileFault> fault = files.writeNewFileAtomically(folder.path().string(), kName, kBytes);

  // The message is evaluated only when the check fails, so fault is dereferenced only when it
  // holds a value.
  EXPECT_FALSE(fault) << fault->reason;
  EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{kName});
  EXPECT_EQ(fileContent(folder.path() / kName), kBytes);
  EXPECT_EQ(files.calls.count(Call::link), GetParam().links);
  EXPECT_EQ(files.calls.count(Call::rename), GetParam().plainRenames);
}

// One row without faults, then for each of 4 no-replace errors one row where link works and 5
// where it fails too: 1 + 4 * (1 + 5) = 25 rows. ENOTSUP and EOPNOTSUPP are one value on Linux but
// two on macOS, so listing both covers either.
std::vector<FallbackCase> fallbackCases() {
  std::vector<FallbackCase> cases{{"NoReplaceWorks", {}, 0, 0}};
  for (const int error : {EINVAL, ENOSYS, ENOTSUP, EOPNOTSUPP}) {
    cases.push_back({"LinkAfterNoReplaceGives", {{Call::renameNoReplace, 1, error}}, 1, 0});
    for (const int linkError : {EPERM, ENOSYS, ENOTSUP, EOPNOTSUPP, EXDEV}) {
      cases.push_back(
          {"RenameAfterLinkGives", {{Call::renameNoReplace, 1, error}, {Call::link, 1, linkError}}, 1, 1});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, NoReplaceFallbacks, testing::ValuesIn(fallbackCases()),
                         [](const testing::TestParamInfo<FallbackCase>& row) {
                           std::string name = row.param.label;
                           for (const Fault& fault : row.param.faults) {
                             name += '_';
                             name += std::to_string(fault.error);
                           }
                           // Labels repeat and two errors may share a number, so the row's index
                           // keeps the names unique, as test names must be. The first row becomes
                           // NoReplaceWorks_0.
                           name += '_';
                           name += std::to_string(row.index);
                           return name;
                         });

// Any failure before the final name exists leaves nothing behind and says
// which step failed and why.
struct FailureCase {
  const char* label;
  std::vector<Fault> faults;
  const char* step;
};

class FailuresBeforeTheName : public testing::TestWithParam<FailureCase> {};

TEST_P(FailuresBeforeTheName, LeaveNothingAndSayWhatFailed) {
  const TemporaryDirectory folder;
  FaultInjectingFileSystem files;
  for (const Fault& fault : GetParam().faults) files.calls.fail(fault.call, fault.nth, fault.error);

  const std::optional<FileFault> fault = files.writeNewFileAtomically(folder.path().string(), kName, kBytes);

  ASSERT_TRUE(fault);
  EXPECT_TRUE(fault->reason.starts_with(GetParam().step)) << fault->reason;
  // Where faults are chained, the earlier ones only lead to the step under test. The last one ends
  // the write, so its error must be the one reported.
  EXPECT_TRUE(fault->reason.ends_with(std::strerror(GetParam().faults.back().error))) << fault->reason;
  EXPECT_EQ(fault->error, GetParam().faults.back().error);
  EXPECT_TRUE(entriesOf(folder.path()).empty());
}

// EEXIST selects no fallback, whether the no-replace rename or link gives it: a taken name ends
// the write. A failing link or plain rename is also reported as "cannot rename ".
INSTANTIATE_TEST_SUITE_P(
    Table, FailuresBeforeTheName,
    testing::Values(
        FailureCase{"Create", {{Call::open, 1, EACCES}}, "cannot create "},
        FailureCase{"Write", {{Call::write, 1, ENOSPC}}, "cannot write "},
        FailureCase{"Flush", {{Call::flush, 1, EIO}}, "cannot flush "},
        FailureCase{"Close", {{Call::close, 1, EIO}}, "cannot close "},
        FailureCase{"NoReplace", {{Call::renameNoReplace, 1, EACCES}}, "cannot rename "},
        FailureCase{"NameTaken", {{Call::renameNoReplace, 1, EEXIST}}, "cannot rename "},
        FailureCase{"Link", {{Call::renameNoReplace, 1, ENOSYS}, {Call::link, 1, EEXIST}}, "cannot rename "},
        FailureCase{"PlainRename",
                    {{Call::renameNoReplace, 1, ENOSYS}, {Call::link, 1, EPERM}, {Call::rename, 1, EIO}},
                    "cannot rename "}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(AtomicWriteFault, AnInterruptedWriteIsMadeAgain) {
  const TemporaryDirectory folder;
  FaultInjectingFileSystem files;
  // Only the first write fails, before any byte is written, so the whole megabyte must still
  // arrive and no fault be returned.
  files.calls.fail(Call::write, 1, EINTR);
  const std::string bytes(1 << 20, 'r');
  EXPECT_FALSE(files.writeNewFileAtomically(folder.path().string(), kName, bytes));
  EXPECT_EQ(fileContent(folder.path() / kName), bytes);
}

// The process's file-size limit, lowered while this lives. Past it a write
// fails with EFBIG rather than raise SIGXFSZ, which would end the tests.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit falls and restored after the limit is back, so no write
  // meets the lowered limit with the old handler in place.
  explicit FileSizeLimit(rlim_t bytes) : ignored_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lowered = saved_;
    // Only the soft limit changes. An unprivileged process could not raise a lowered hard limit
    // again.
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, ignored_);
  }

 private:
  void (*ignored_)(int);
  rlimit saved_{};
};

// Linux writes what fits under the file-size limit and says how much: the
// first write stops short, and the limit is lifted before the next.
TEST(AtomicWriteFault, ShortWritesAreCarriedOnUntilEveryByteIsWritten) {
#if !defined(__linux__)
  GTEST_SKIP() << "only Linux writes short at the file-size limit";
#endif
  constexpr rlim_t kFirstWrite = 4096;
  const TemporaryDirectory folder;
  FaultInjectingFileSystem files;
  std::optional<FileSizeLimit> limit;
  std::optional<std::uintmax_t> writtenFirst;
  // The limit falls only now, just before the first write, which can then place 4096 of the
  // 1048576 bytes. The second action lifts it and measures the file before the rest is written.
  files.calls.beforeCall(Call::write, 1, [&] { limit.emplace(kFirstWrite); });
  files.calls.beforeCall(Call::write, 2, [&] {
    limit.reset();
    const auto entries = entriesOf(folder.path());
    // The file still bears its temporary name here, so it is found as the folder's one entry. With
    // any other number of entries writtenFirst stays unset and the check below fails.
    if (entries.size() == 1) writtenFirst = fs::file_size(folder.path() / entries[0]);
  });
  const std::string bytes(1 << 20, 'r');

  const std::optional<FileFault> fault = files.writeNewFileAtomically(folder.path().string(), kName, bytes);

  // Does nothing if the second write already lifted the limit; if there was no second write, it is
  // lifted here.
  limit.reset();
  EXPECT_FALSE(fault) << fault->reason;
  EXPECT_EQ(writtenFirst, kFirstWrite);
  // Compared, not printed: a megabyte of difference says nothing more.
  const auto written = fileContent(folder.path() / kName);
  EXPECT_EQ(written.value_or("").size(), bytes.size());
  EXPECT_TRUE(written == bytes);
}

// Once the bytes bear their final name, what fails afterwards is no failure.
TEST(AtomicWriteFault, FailuresAfterTheNameExistsAreNoFailure) {
  // The first open and flush serve the new file itself, and failing them ends the write, as the
  // Create and Flush rows show. Hence the 2.
  for (const Fault& injected : {Fault{Call::open, 2, EACCES}, Fault{Call::flush, 2, EIO}}) {
    const TemporaryDirectory folder;
    FaultInjectingFileSystem files;
    files.calls.fail(injected.call, injected.nth, injected.error);
    const std::optional<FileFault> fault =
        files.writeNewFileAtomically(folder.path().string(), kName, kBytes);
    EXPECT_FALSE(fault) << fault->reason;
    EXPECT_EQ(entriesOf(folder.path()), std::vector<std::string>{kName});
  }
  // After a link the temporary name may stay behind; the request is whole.
  const TemporaryDirectory folder;
  // ENOSYS forces the way through link, after which removing the temporary name fails. Two entries
  // may remain, so only the content under the final name is checked.
  FaultInjectingFileSystem files;
  files.calls.fail(Call::renameNoReplace, 1, ENOSYS);
  files.calls.fail(Call::unlink, 1, EIO);
  EXPECT_FALSE(files.writeNewFileAtomically(folder.path().string(), kName, kBytes));
  EXPECT_EQ(fileContent(folder.path() / kName), kBytes);
}

}  // namespace
}  // namespace skiffwise
