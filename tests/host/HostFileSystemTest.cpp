// The operations of the file interface that only the host side uses, on the
// real file system and with their system calls failed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/PosixHostFileSystem.h"
#include "platform/testing/FaultInjectingFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/FileTimes.h"
#include "tests/support/FileContent.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;
using Call = SystemCalls::Call;

// The folder at path, opened through files, or none after failing the test.
std::unique_ptr<Folder> opened(skiffwise::HostFileSystem& files, const std::string& path) {
  // Callers must check the result: ADD_FAILURE marks the test as failed but lets it run on, and a
  // null pointer is what comes back.
  auto folder = files.openFolder(path);
  if (auto* fault = std::get_if<FileFault>(&folder)) {
    ADD_FAILURE() << path << ": " << fault->reason;
    return nullptr;
  }
  // The folder is a unique_ptr, so it has to be moved out of the variant; std::get on an lvalue
  // would ask for a copy.
  return std::get<std::unique_ptr<Folder>>(std::move(folder));
}

// The fixture hides the interface of the same name inside this namespace, so the tests write
// skiffwise::HostFileSystem in full when they mean the interface. Each test gets a fixture of its
// own, and with it an untouched set of fault counters.
class HostFileSystem : public testing::Test {
 protected:
  // name may hold slashes, as in "sub/a"; it is joined to the test's own directory.
  std::string at(const std::string& name) const { return (folder.path() / name).string(); }
  // The argument decides whether later operations meet the plain system calls or those that can be
  // made to fail, because a Folder works through the file system that opened it.
  std::unique_ptr<Folder> base(skiffwise::HostFileSystem& through) const {
    return opened(through, folder.path().string());
  }

  // Members are destroyed in reverse order, so the directory outlives both file systems.
  TemporaryDirectory folder;
  PosixHostFileSystem files;
  FaultInjectingFileSystem faulty;
};

// 0 stands for success, so that a result can be compared with an errno value in one check. A fault
// that carried error 0 would look the same as no fault.
int errorOf(const std::optional<FileFault>& fault) { return fault ? fault->error : 0; }

// A result passed as a temporary lives until the end of the full expression. A lock that was
// granted only to ask for its error is therefore let go again in the same statement.
template <typename T>
int errorOf(const std::variant<T, FileFault>& result) {
  return std::holds_alternative<FileFault>(result) ? std::get<FileFault>(result).error : 0;
}

// The temporary file of a folder, written, or none after failing the test.
std::unique_ptr<TemporaryFile> written(Folder& folder, const std::string& name, std::string_view bytes) {
  // Success means that the bytes are written under the temporary name; nothing is flushed or
  // installed yet, which is left to the caller.
  auto file = folder.writeTemporaryFile(name, bytes);
  if (auto* fault = std::get_if<FileFault>(&file)) {
    ADD_FAILURE() << name << ": " << fault->reason;
    return nullptr;
  }
  return std::get<std::unique_ptr<TemporaryFile>>(std::move(file));
}

// Six rounds: three masks, each without and then with a file to replace. Mask 0 would let any
// wider mode through, and 077 would hide one, so the mode must come out as 0600 under all three.
TEST_F(HostFileSystem, AnInstalledTemporaryFileReplacesTheFileAsTheUsersAloneWhateverTheUmask) {
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
    for (const bool existed : {false, true}) {
      if (existed) writeFile(at("snapshot"), "old");
      const auto here = base(files);
      ASSERT_TRUE(here);
      // The mask belongs to the whole process, so it is changed for the creation alone and put
      // back before an assertion can leave the test.
      const mode_t before = umask(mask);
      auto file = written(*here, ".snapshot.tmp", "new");
      umask(before);
      ASSERT_TRUE(file);
      // Operations without a result return an optional fault, so an empty optional, which is
      // false, means success.
      ASSERT_FALSE(file->flush());
      // Until the install, the final name still shows what it had: the old bytes, or no file at
      // all.
      EXPECT_EQ(fileContent(at("snapshot")), existed ? std::optional<std::string>("old") : std::nullopt);
      ASSERT_FALSE(file->installAs("snapshot"));
      // Destroying the object after its install must not take the installed file with it, which
      // the next check would show.
      file.reset();
      EXPECT_EQ(fileContent(at("snapshot")), "new");
      EXPECT_EQ(fs::status(at("snapshot")).permissions(), fs::perms(0600)) << mask;
      EXPECT_FALSE(fs::exists(at(".snapshot.tmp")));
      // The next mask starts with the round that has no file, so this one must not leave its own
      // behind.
      fs::remove(at("snapshot"));
    }
  }
}

TEST_F(HostFileSystem, ATemporaryFileIsFlushedBeforeItsInstallAndTheFolderAfter) {
  writeFile(at("snapshot"), "old");
  std::vector<std::string> seen;
  // The hook runs just before the first rename and records what is true at that moment: how many
  // flushes have been made and what a reader of the final name would get.
  faulty.calls.beforeCall(Call::renameat, 1, [&] {
    seen.push_back("rename after " + std::to_string(faulty.calls.count(Call::flush)) + " flush, reads " +
                   fileContent(at("snapshot")).value_or("nothing"));
  });
  const auto here = base(faulty);
  ASSERT_TRUE(here);
  auto file = written(*here, ".t", "new");
  ASSERT_TRUE(file);
  ASSERT_FALSE(file->flush());
  ASSERT_FALSE(file->installAs("snapshot"));
  EXPECT_EQ(seen, std::vector<std::string>{"rename after 1 flush, reads old"});
  // The hook saw one flush before the rename, so the second one counted here came after it, from
  // within installAs.
  EXPECT_EQ(faulty.calls.count(Call::flush), 2u);
}

TEST_F(HostFileSystem, ATemporaryFileThatGoesUninstalledIsRemoved) {
  writeFile(at("snapshot"), "old");
  const auto here = base(files);
  ASSERT_TRUE(here);
  // Removal must not depend on how far the file got, so it is tried both straight after the write
  // and after a flush.
  for (const bool flushed : {false, true}) {
    auto file = written(*here, ".t", "new");
    ASSERT_TRUE(file);
    EXPECT_EQ(fileContent(at(".t")), "new");
    if (flushed) {
      ASSERT_FALSE(file->flush());
    }
    // No call asks for the removal; destroying the object does it.
    file.reset();
    EXPECT_FALSE(fs::exists(at(".t"))) << flushed;
    EXPECT_EQ(fileContent(at("snapshot")), "old");
  }
}

// Each case fails one system call on the way from creation to install. Whichever method meets the
// failure, the reason must begin with the step and the temporary file's path and end with the
// system's own text.
TEST_F(HostFileSystem, EachFailedStepOfATemporaryFileIsReportedAndLeavesTheOldFileAndNoTemporary) {
  const struct {
    Call call;
    int error;
    const char* detail;
  } cases[] = {
      {Call::openat, EACCES, "cannot create "},  {Call::write, ENOSPC, "cannot write "},
      {Call::flush, EIO, "cannot flush "},       {Call::close, EIO, "cannot close "},
      {Call::renameat, EXDEV, "cannot rename "},
  };
  for (const auto& c : cases) {
    writeFile(at("snapshot"), "old");
    FaultInjectingFileSystem failing;
    {
      // The folder is opened before the failure is set. Otherwise the openat case would fail here
      // and never reach the temporary file.
      const auto here = base(failing);
      ASSERT_TRUE(here);
      failing.calls.fail(c.call, 1, c.error);
      std::optional<FileFault> fault;
      auto file = here->writeTemporaryFile(".t", "new");
      // From here the steps run only while there is no fault, so the first failure is the one
      // kept.
      if (auto* failed = std::get_if<FileFault>(&file)) fault = *failed;
      // std::get cannot throw in this line or the next: had file held a fault, fault would already
      // be set.
      if (!fault) fault = std::get<std::unique_ptr<TemporaryFile>>(file)->flush();
      if (!fault) fault = std::get<std::unique_ptr<TemporaryFile>>(file)->installAs("snapshot");
      ASSERT_TRUE(fault) << c.detail;
      EXPECT_TRUE(fault->reason.starts_with(c.detail + at(".t"))) << fault->reason;
      EXPECT_TRUE(fault->reason.ends_with(std::strerror(c.error))) << fault->reason;
      EXPECT_EQ(fault->error, c.error) << c.detail;
      // A failed rename concerns two names, so its reason gives both, where the other steps give
      // only the temporary one.
      if (c.call == Call::renameat) {
        EXPECT_EQ(fault->reason,
                  "cannot rename " + at(".t") + " to " + at("snapshot") + ": " + std::strerror(c.error));
      }
    }
    // Checked after the scope has closed, when the temporary file and the folder have been
    // destroyed and their cleanup is done.
    EXPECT_EQ(fileContent(at("snapshot")), "old");
    EXPECT_FALSE(fs::exists(at(".t"))) << c.detail;
    // Every descriptor opened was closed.
    EXPECT_EQ(failing.calls.count(Call::close), failing.calls.count(Call::openat) - (c.call == Call::openat))
        << c.detail;
  }
}

// Another's file, or a link, keeps its name and what it leads to, and is
// not removed when the temporary file that was refused goes.
TEST_F(HostFileSystem, ATemporaryFileIsNeverMadeOverAnEntryNorThroughALink) {
  writeFile(at("snapshot"), "old");
  writeFile(at(".taken"), "someone else's");
  fs::create_symlink(at("snapshot"), at(".link"));
  // The link's target does not exist. A creation that followed the link would make a file there,
  // which the last check of this test looks for.
  fs::create_symlink(at("made"), at(".dangling"));
  fs::create_directory(at("sub"));
  writeFile(at("sub/.taken"), "someone else's");
  const auto here = base(files);
  ASSERT_TRUE(here);
  // A folder opened from another folder must name its whole path in a fault, hence the second
  // ".taken" one level down.
  const auto sub = here->openFolder("sub");
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<Folder>>(sub));
  const struct {
    Folder& folder;
    const char* name;
    std::string path;
  } cases[] = {
      {*here, ".taken", at(".taken")},
      {*here, ".link", at(".link")},
      {*here, ".dangling", at(".dangling")},
      {*std::get<std::unique_ptr<Folder>>(sub), ".taken", at("sub/.taken")},
  };
  for (const auto& c : cases) {
    const auto file = c.folder.writeTemporaryFile(c.name, "new");
    ASSERT_TRUE(std::holds_alternative<FileFault>(file)) << c.path;
    // The links give EEXIST as well, even the dangling one, which is how open answers to O_CREAT
    // with O_EXCL. Without O_EXCL the files would be opened or the target made.
    EXPECT_EQ(std::get<FileFault>(file).reason, "cannot create " + c.path + ": " + std::strerror(EEXIST));
  }
  EXPECT_EQ(fileContent(at(".taken")), "someone else's");
  EXPECT_EQ(fileContent(at("sub/.taken")), "someone else's");
  EXPECT_EQ(fileContent(at("snapshot")), "old");
  EXPECT_TRUE(fs::is_symlink(at(".link")) && fs::is_symlink(at(".dangling")));
  EXPECT_FALSE(fs::exists(at("made")));
}

TEST_F(HostFileSystem, ListingGivesEveryEntryWithItsOwnKind) {
  writeFile(at("file"), "x");
  fs::create_directory(at("folder"));
  fs::create_symlink(at("folder"), at("link"));
  // A fifo stands for the kinds that are neither file, folder nor link, and is listed as other
  // instead of being left out.
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  auto listed = files.listFolder(folder.path().string());
  ASSERT_TRUE(std::holds_alternative<std::vector<FolderEntry>>(listed));
  auto& entries = std::get<std::vector<FolderEntry>>(listed);
  // A directory is read in no fixed order, so the entries are sorted before they are compared.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  std::vector<std::pair<std::string, FileKind>> got;
  for (const auto& entry : entries) got.emplace_back(entry.name, entry.kind);
  // The link leads to a folder and is still listed as a link. Comparing the whole list also shows
  // that "." and ".." are not among the entries.
  EXPECT_EQ(got, (std::vector<std::pair<std::string, FileKind>>{{"fifo", FileKind::other},
                                                                {"file", FileKind::regular},
                                                                {"folder", FileKind::folder},
                                                                {"link", FileKind::symbolicLink}}));
}

TEST_F(HostFileSystem, OperationsReportTheOperatingSystemsError) {
  writeFile(at("file"), "x");
  fs::create_directory(at("full"));
  writeFile(at("full/inside"), "");
  const auto here = base(files);
  ASSERT_TRUE(here);
  // The target of the move has to be a real open folder, so that ENOENT can only come from the
  // missing source.
  const auto full = opened(files, at("full"));
  // All operations run while this table is being built, in the order of its rows, and the results
  // are compared afterwards. Each one is meant to fail, so no row changes what the next one finds.
  const struct {
    const char* label;
    int error;
    int got;
  } cases[] = {
      {"list a missing folder", ENOENT, errorOf(files.listFolder(at("missing")))},
      {"list a file", ENOTDIR, errorOf(files.listFolder(at("file")))},
      {"status of nothing", ENOENT, errorOf(files.status(at("missing")))},
      {"status of nothing in a folder", ENOENT, errorOf(here->status("missing"))},
      {"move nothing", ENOENT, errorOf(here->moveTo("missing", *full))},
      {"remove nothing in a folder", ENOENT, errorOf(here->removeFile("missing"))},
      {"remove a full folder", ENOTEMPTY, errorOf(here->removeFolder("full"))},
      {"remove a file as a folder", ENOTDIR, errorOf(here->removeFolder("file"))},
      {"create an existing folder", EEXIST, errorOf(here->createFolder("full"))},
      {"open nothing", ENOENT, errorOf(files.openFolder(at("missing")))},
      {"open nothing in a folder", ENOENT, errorOf(here->openFolder("missing"))},
      {"read nothing", ENOENT, errorOf(here->readFile("missing", 10))},
      {"watch nothing", ENOENT, errorOf(files.watchFolder(at("missing")))},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.error) << c.label;
  // The reason of a failed status is the system's text alone, without the path that the faults of
  // a temporary file carry.
  EXPECT_EQ(std::get<FileFault>(files.status(at("missing"))).reason, std::strerror(ENOENT));
}

TEST_F(HostFileSystem, InjectedFaultsOfEachCallReachTheCaller) {
  writeFile(at("file"), "x");
  fs::create_directory(at("empty"));
  // This string hides the fixture's method of the same name, which is why the method is called as
  // this->base further down.
  const std::string base = folder.path().string();
  const struct {
    const char* label;
    Call call;
    std::function<int(skiffwise::HostFileSystem&)> operation;
  } cases[] = {
      {"list", Call::open, [&](skiffwise::HostFileSystem& f) { return errorOf(f.listFolder(base)); }},
      {"status", Call::lstat, [&](skiffwise::HostFileSystem& f) { return errorOf(f.status(at("file"))); }},
      {"open folder", Call::openat,
       [&](skiffwise::HostFileSystem& f) { return errorOf(f.openFolder(base)); }},
      {"open folder: status", Call::fstat,
       [&](skiffwise::HostFileSystem& f) { return errorOf(f.openFolder(base)); }},
      {"watch", Call::openWatch, [&](skiffwise::HostFileSystem& f) { return errorOf(f.watchFolder(base)); }},
      {"watch: its holder", Call::openEndWatch,
       [&](skiffwise::HostFileSystem& f) { return errorOf(f.watchFolder(base)); }},
  };
  // The same of the operations in an open folder.
  const struct {
    const char* label;
    Call call;
    std::function<int(Folder&)> operation;
  } inFolder[] = {
      {"list", Call::openat, [](Folder& f) { return errorOf(f.list()); }},
      {"status", Call::fstatat, [](Folder& f) { return errorOf(f.status("file")); }},
      {"move", Call::renameat,
       [](Folder& f) {
         // The target is opened through the same folder just before the move. That takes an
         // openat, not a renameat, so the injected failure is left for the move itself.
         return errorOf(f.moveTo("file", *std::get<std::unique_ptr<Folder>>(f.openFolder("empty"))));
       }},
      {"remove file", Call::unlinkat, [](Folder& f) { return errorOf(f.removeFile("file")); }},
      {"remove folder", Call::unlinkat, [](Folder& f) { return errorOf(f.removeFolder("empty")); }},
      {"create folder", Call::mkdirat, [](Folder& f) { return errorOf(f.createFolder("new")); }},
      {"read: open", Call::openat, [](Folder& f) { return errorOf(f.readFile("file", 10)); }},
      {"read", Call::read, [](Folder& f) { return errorOf(f.readFile("file", 10)); }},
      {"lock: open", Call::openat, [](Folder& f) { return errorOf(f.lockExclusively()); }},
      {"lock: flock", Call::flock, [](Folder& f) { return errorOf(f.lockExclusively()); }},
      {"own status", Call::fstat, [](Folder& f) { return errorOf(f.ownStatus()); }},
      {"access", Call::accessat, [](Folder& f) { return errorOf(f.checkAccess()); }},
  };
  // These are the calls that give a descriptor to be closed. A new call of that sort must be added
  // here, or the balance below would no longer come out.
  const Call openings[] = {Call::open, Call::openat, Call::openWatch, Call::openEndWatch};
  const auto opens = [&](const FaultInjectingSystemCalls& calls) {
    std::size_t count = 0;
    for (const Call call : openings) count += calls.count(call);
    return count;
  };
  // Nothing was done, and no descriptor is left open.
  const auto nothingDone = [&](const char* label, const FaultInjectingSystemCalls& calls, Call failed) {
    // One check serves all operations, since between them they could only have taken away "file"
    // or "empty" or made "new".
    EXPECT_TRUE(fs::exists(at("file")) && fs::exists(at("empty")) && !fs::exists(at("new"))) << label;
    // The failed call is counted among the openings if it is one of them, but it left nothing to
    // close; std::count then gives 1, otherwise 0. If openWatch succeeds and openEndWatch fails,
    // two openings are counted and one close is expected.
    EXPECT_EQ(calls.count(Call::close), opens(calls) - static_cast<std::size_t>(std::count(
                                                           std::begin(openings), std::end(openings), failed)))
        << label;
  };
  for (const auto& c : cases) {
    // A new object for each case starts its counts from zero, so the balance covers one operation
    // alone.
    FaultInjectingFileSystem failing;
    failing.calls.fail(c.call, 1, EIO);
    EXPECT_EQ(c.operation(failing), EIO) << c.label;
    nothingDone(c.label, failing.calls, c.call);
  }
  for (const auto& c : inFolder) {
    FaultInjectingFileSystem failing;
    {
      auto here = this->base(failing);
      ASSERT_TRUE(here);
      // After the folder is open (and, for a move, its target).
      failing.calls.fail(c.call, 1, EIO);
      EXPECT_EQ(c.operation(*here), EIO) << c.label;
    }
    // The folder has gone out of scope by now, so its own descriptor is in the balance as well.
    nothingDone(c.label, failing.calls, c.call);
  }
}

TEST_F(HostFileSystem, StatusDescribesTheEntryItselfNotWhatALinkLeadsTo) {
  writeFile(at("file"), "12345");
  // Both numbers are non-zero, so a status that lost either of them would fail the comparison
  // below.
  setModified(at("file"), {1'700'000'000, 123'456'789});
  fs::create_symlink(at("file"), at("link"));
  const auto file = std::get<FileStatus>(files.status(at("file")));
  EXPECT_EQ(file.kind, FileKind::regular);
  EXPECT_EQ(file.size, 5u);
  EXPECT_EQ(file.modified, (FileTime{1'700'000'000, 123'456'789}));
  // Had the link been followed, the kind would be regular, as it is for the file it leads to.
  EXPECT_EQ(std::get<FileStatus>(files.status(at("link"))).kind, FileKind::symbolicLink);
  EXPECT_EQ(std::get<FileStatus>(files.status(folder.path().string())).kind, FileKind::folder);
}

TEST_F(HostFileSystem, AMoveReplacesAndRemovalTakesALinkNotItsTarget) {
  writeFile(at("a"), "a");
  fs::create_directory(at("sub"));
  writeFile(at("sub/a"), "old");
  const auto here = base(files);
  ASSERT_TRUE(here);
  // The entry keeps its name in the target folder, so it lands on "sub/a" and replaces what was
  // there. The target folder is a temporary that lives until the call has returned.
  ASSERT_FALSE(here->moveTo("a", *opened(files, at("sub"))));
  EXPECT_EQ(fileContent(at("sub/a")), "a");
  EXPECT_FALSE(fs::exists(at("a")));

  fs::create_symlink(at("sub/a"), at("link"));
  ASSERT_FALSE(here->removeFile("link"));
  EXPECT_EQ(fileContent(at("sub/a")), "a");
  // With an empty mask the mode found below is the one that createFolder asked for, not one that
  // the environment narrowed.
  const mode_t mask = umask(0);
  ASSERT_FALSE(here->createFolder("made"));
  umask(mask);
  EXPECT_EQ(fs::status(at("made")).permissions(), fs::perms(0700));
  // Opened before the removal, because afterwards no path leads to the folder; the open object
  // must still be able to tell that its folder has gone.
  const auto made = opened(files, at("made"));
  ASSERT_FALSE(here->removeFolder("made"));
  EXPECT_FALSE(fs::exists(at("made")));
  EXPECT_TRUE(made->removed());
  EXPECT_FALSE(here->removed());
}

// Refused with what the entry is, and never a folder that the path leads
// to through a link, a final "/" or not.
TEST_F(HostFileSystem, AFolderOpensOnlyWhenItIsAFolderOfTheUsersOwn) {
  writeFile(at("file"), "");
  fs::create_directory(at("folder"));
  fs::create_directory(at("foreign"));
  fs::create_directory_symlink(at("folder"), at("link"));
  // Giving a folder to another user takes privileges that a test should not need, so the owner is
  // changed only in what the faulty system calls report.
  faulty.calls.belongToAnotherUser(at("foreign"));
  // Found::nothing is returned both for success and for a fault without a finding. The comparison
  // of the reasons tells the two apart.
  const auto foundOf = [](const std::variant<std::unique_ptr<Folder>, FileFault>& result) {
    return std::holds_alternative<FileFault>(result) ? std::get<FileFault>(result).found
                                                     : FileFault::Found::nothing;
  };
  const auto here = base(faulty);
  ASSERT_TRUE(here);
  const struct {
    const char* name;
    FileFault::Found found;
    std::string reason;
  } cases[] = {
      {"folder", FileFault::Found::nothing, ""},
      {"link", FileFault::Found::symbolicLink, "it is a symbolic link"},
      {"link/", FileFault::Found::symbolicLink, "it is a symbolic link"},
      {"file", FileFault::Found::notAFolder, "it is not a folder"},
      {"foreign", FileFault::Found::otherOwner, "it belongs to another user"},
  };
  for (const auto& c : cases) {
    // The path form must refuse "link/" too. With the final slash the system resolves the link, so
    // it would otherwise look like a plain folder.
    const auto byPath = faulty.openFolder(at(c.name));
    EXPECT_EQ(foundOf(byPath), c.found) << c.name;
    const auto* fault = std::get_if<FileFault>(&byPath);
    EXPECT_EQ(fault ? fault->reason : "", c.reason) << c.name;
    // Inside a folder an entry is given by its name, so the form with a slash is tried by path
    // alone.
    if (std::string_view(c.name).ends_with('/')) continue;
    EXPECT_EQ(foundOf(here->openFolder(c.name)), c.found) << c.name;
  }
}

// Only a regular file of the user's own, never through a link, never
// blocking, never more than the limit.
TEST_F(HostFileSystem, AFileIsReadInAFolderOnlyWhenItIsARegularFileOfTheUsersOwnWithinTheLimit) {
  writeFile(at("file"), "12345");
  writeFile(at("foreign"), "12345");
  fs::create_symlink(at("file"), at("link"));
  // Nobody writes to this fifo, so an open that waited for a writer would hang the test instead of
  // failing it.
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  fs::create_directory(at("folder"));
  faulty.calls.belongToAnotherUser(at("foreign"));
  const auto here = base(faulty);
  ASSERT_TRUE(here);
  const struct {
    const char* name;
    std::uint64_t limit;
    std::string got;
  } cases[] = {
      {"file", 5, "12345"},
      {"file", 4, "fault larger than 4 bytes"},
      {"link", 5, "fault it is a symbolic link"},
      {"fifo", 5, "fault not a regular file"},
      {"folder", 5, "fault not a regular file"},
      {"foreign", 5, "fault it belongs to another user"},
  };
  for (const auto& c : cases) {
    const auto read = here->readFile(c.name, c.limit);
    const auto* fault = std::get_if<FileFault>(&read);
    // Contents and refusals are brought to one string, so a row can expect either: the five bytes
    // pass a limit of 5 and are refused at 4.
    EXPECT_EQ(fault ? "fault " + fault->reason : std::string(std::get<ByteBuffer>(read).view()), c.got)
        << c.name;
  }
  // Read past the limit though the file looked small: it grew meanwhile.
  faulty.calls.beforeCall(Call::read, 1, [&] { writeFile(at("file"), "123456789"); });
  // The file has 5 bytes when it is opened and 9 when it is read. A check of the size alone would
  // pass it under the limit of 7, so the bytes read have to be checked as well.
  const auto grown = here->readFile("file", 7);
  ASSERT_TRUE(std::holds_alternative<FileFault>(grown));
  EXPECT_EQ(std::get<FileFault>(grown).found, FileFault::Found::tooLarge);
  // Grown to the limit and no further, from one byte short of it: read.
  writeFile(at("file"), "123456");
  faulty.calls.beforeCall(Call::read, 1, [&] { writeFile(at("file"), "1234567"); });
  // Here the file goes from 6 bytes to 7 with a limit of 7. The read must neither stop at the size
  // seen first nor take a full limit for an excess.
  const auto grownToTheLimit = here->readFile("file", 7);
  ASSERT_TRUE(std::holds_alternative<ByteBuffer>(grownToTheLimit));
  EXPECT_EQ(std::get<ByteBuffer>(grownToTheLimit).view(), "1234567");
}

TEST_F(HostFileSystem, ALockIsHeldUntilItsObjectGoesOrItsProcessDies) {
  fs::create_directory(at("claim"));
  const auto claim = opened(files, at("claim"));
  ASSERT_TRUE(claim);
  {
    auto held = claim->lockExclusively();
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<FileLock>>(held));
    // The holder is refused as well: each call opens the folder anew, and flock sets separate
    // openings against each other even within one process. The refusal comes at once instead of
    // waiting.
    EXPECT_EQ(errorOf(claim->lockExclusively()), EWOULDBLOCK);
    EXPECT_EQ(errorOf(opened(files, at("claim"))->lockExclusively()), EWOULDBLOCK);
  }
  // The lock went with held at the end of the scope. The one taken here ends with this statement,
  // so the child below finds the claim free.
  EXPECT_EQ(errorOf(claim->lockExclusively()), 0);

  // A child that dies holding the lock leaves it free.
  int ready[2];
  // The pipe lets the parent wait until the child has tried for the lock; without it the parent
  // might ask first.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    PosixHostFileSystem own;
    auto lock = opened(own, at("claim"))->lockExclusively();
    const char byte = std::holds_alternative<FileFault>(lock) ? 'n' : 'y';
    [[maybe_unused]] const auto written = write(ready[1], &byte, 1);
    // The child must neither let the lock go nor return into the test runner, so it sleeps here
    // until it is killed.
    pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  EXPECT_EQ(errorOf(claim->lockExclusively()), EWOULDBLOCK);
  kill(child, SIGKILL);
  // Waiting for the child makes sure that it has ended and its descriptors are closed before the
  // lock is tried again.
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  EXPECT_EQ(errorOf(claim->lockExclusively()), 0);
}

// A program that the host starts must not keep a claim locked once the
// taker that held it has died: the lock's descriptor is not inherited.
TEST_F(HostFileSystem, ALockIsNotHeldByAProgramStartedWhileItWasHeld) {
  fs::create_directory(at("claim"));
  const auto claim = opened(files, at("claim"));
  ASSERT_TRUE(claim);
  // The lock is held across the fork, so the child has a copy of its descriptor until the exec.
  auto held = claim->lockExclusively();
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<FileLock>>(held));
  // Its end closes at the exec, which is when the program has begun.
  int started[2];
  ASSERT_EQ(pipe(started), 0);
  ASSERT_EQ(fcntl(started[1], F_SETFD, FD_CLOEXEC), 0);
  const pid_t program = fork();
  if (program == 0) {
    execl("/bin/sleep", "sleep", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(program, 0);
  // The parent's own copy of the writing end must go, or the read below would never come to an end
  // of file.
  close(started[1]);
  char byte = 0;
  // Nothing is ever written: a read of 0 bytes is the end of file, which comes once the last
  // writing end has closed.
  EXPECT_EQ(read(started[0], &byte, 1), 0);
  close(started[0]);
  // The program runs on, as a host's child would, once the lock is let go.
  held = FileFault{};
  // Asked while the program is still running, since its death would free an inherited lock and
  // hide the fault. The answer is kept and checked after the program has been cleared away.
  const int lockError = errorOf(claim->lockExclusively());
  kill(program, SIGKILL);
  waitpid(program, nullptr, 0);
  EXPECT_EQ(lockError, 0) << "the started program holds the lock";
}

// Like opened, this returns null after failing the test, so callers assert on the result before
// they wait.
std::unique_ptr<FolderWatch> watching(skiffwise::HostFileSystem& files, const std::string& path) {
  auto watch = files.watchFolder(path);
  if (auto* fault = std::get_if<FileFault>(&watch)) ADD_FAILURE() << fault->reason;
  return std::holds_alternative<FileFault>(watch) ? nullptr
                                                  : std::get<std::unique_ptr<FolderWatch>>(std::move(watch));
}

// What a wait ended with, in a word, or the fault's reason.
std::string eventOf(const std::variant<WatchEvent, FileFault>& waited) {
  if (const auto* fault = std::get_if<FileFault>(&waited)) return "fault " + fault->reason;
  switch (std::get<WatchEvent>(waited)) {
    case WatchEvent::changed:
      return "changed";
    case WatchEvent::folderGone:
      return "gone";
    case WatchEvent::stopped:
      return "stopped";
  }
  // Reached only by a value that is none of the enumerators.
  return "?";
}

TEST_F(HostFileSystem, AWatchSeesFilesCreatedOrMovedInEvenBeforeItWaits) {
  fs::create_directory(at("watched"));
  writeFile(at("outside"), "x");
  const auto watch = watching(files, at("watched"));
  ASSERT_TRUE(watch);
  // The file is there before the wait begins, so the watch has to keep changes from the moment it
  // is set.
  writeFile(at("watched/created"), "x");
  EXPECT_EQ(eventOf(watch->waitForChange()), "changed");
  fs::rename(at("outside"), at("watched/moved"));
  EXPECT_EQ(eventOf(watch->waitForChange()), "changed");
}

TEST_F(HostFileSystem, AWatchWaitsUntilAChangeComesOrItIsStopped) {
  fs::create_directory(at("watched"));
  const auto watch = watching(files, at("watched"));
  ASSERT_TRUE(watch);
  // The thread may write before or after the wait has begun, and the result must be the same.
  std::thread writer([&] { writeFile(at("watched/later"), "x"); });
  EXPECT_EQ(eventOf(watch->waitForChange()), "changed");
  writer.join();

  std::thread stopper([&] { watch->stop(); });
  EXPECT_EQ(eventOf(watch->waitForChange()), "stopped");
  stopper.join();
  // Stopped for good, changes or not.
  writeFile(at("watched/after"), "x");
  // A change is pending, yet the stop wins: it is not used up by the wait that first reported it.
  EXPECT_EQ(eventOf(watch->waitForChange()), "stopped");
}

TEST_F(HostFileSystem, AWatchFollowsItsFolderWhenItIsRemovedMovedOrMadeAgain) {
  fs::create_directory(at("watched"));
  const auto watch = watching(files, at("watched"));
  ASSERT_TRUE(watch);
  fs::remove(at("watched"));
  EXPECT_EQ(eventOf(watch->waitForChange()), "gone");
  // watchAgain fails while the path leads nowhere, and the watch can still be set again later.
  // value_or keeps an unexpected success from reading an empty optional.
  EXPECT_EQ(watch->watchAgain().value_or(FileFault{}).error, ENOENT);
  fs::create_directory(at("watched"));
  ASSERT_FALSE(watch->watchAgain());
  writeFile(at("watched/after"), "x");
  EXPECT_EQ(eventOf(watch->waitForChange()), "changed");

  fs::rename(at("watched"), at("moved"));
  EXPECT_EQ(eventOf(watch->waitForChange()), "gone");
  fs::create_directory(at("watched"));
  // The watch is set on the path again, and so on the new folder, not on the one that was renamed.
  ASSERT_FALSE(watch->watchAgain());
  // The folder moved away is watched no more.
  writeFile(at("moved/unseen"), "x");
  writeFile(at("watched/seen"), "x");
  EXPECT_EQ(eventOf(watch->waitForChange()), "changed");
}

TEST_F(HostFileSystem, AWatchThatCannotBeSetIsAFault) {
  fs::create_directory(at("folder"));
  fs::create_directory_symlink(at("folder"), at("link"));
  // A link is refused even though it leads to a folder that could be watched.
  EXPECT_TRUE(std::holds_alternative<FileFault>(files.watchFolder(at("link"))));
  EXPECT_EQ(std::get<FileFault>(files.watchFolder(at("missing"))).error, ENOENT);
  FaultInjectingFileSystem failing;
  failing.calls.fail(Call::openWatch, 1, EMFILE);
  EXPECT_EQ(std::get<FileFault>(failing.watchFolder(at("folder"))).error, EMFILE);
}

// A signal handler receives only the signal's number, so the watch has to reach it through a
// global. It is set before the handler is installed and cleared after the old one is back, so the
// handler does not find it null.
FolderWatch* watchForSignal = nullptr;
// Since it is called from here, stop may use only what is allowed in a signal handler: no locks
// and no allocation.
extern "C" void stopWatchOnSignal(int) { watchForSignal->stop(); }

TEST_F(HostFileSystem, AWatchCanBeStoppedFromASignalHandler) {
  fs::create_directory(at("watched"));
  const auto watch = watching(files, at("watched"));
  ASSERT_TRUE(watch);
  watchForSignal = watch.get();
  // The empty braces set all members to zero, so SA_RESTART is not among the flags and the signal
  // can interrupt a blocking call.
  struct sigaction action {};
  struct sigaction before {};
  action.sa_handler = stopWatchOnSignal;
  sigaction(SIGUSR1, &action, &before);
  const pthread_t waiter = pthread_self();
  // The signal goes to the waiting thread itself, so the handler runs on top of the wait or just
  // before it; both must end in "stopped".
  std::thread signaller([waiter] { pthread_kill(waiter, SIGUSR1); });
  EXPECT_EQ(eventOf(watch->waitForChange()), "stopped");
  signaller.join();
  sigaction(SIGUSR1, &before, nullptr);
  watchForSignal = nullptr;
}

}  // namespace
}  // namespace skiffwise
