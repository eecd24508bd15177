/*
 * Checks the exchange directory and what lies in it, and reports each finding with a mend.
 * checkExchange opens the directory once and shares that handle, or the fault of opening it, with
 * the later checks, so that one broken directory is not reported as many separate failures. The
 * folders and the snapshot come first; requestLines then scans the requests and reports on waiting
 * ones, odd entries, stale temporary files and claims of dead takers. The checks here only look:
 * they remove and repair nothing, and leave that to the commands that the mends name.
 */
#include "host/doctor/ExchangeChecks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "exchange/ExchangeDirectory.h"
#include "exchange/FileSizeBounds.h"
#include "host/HostPaths.h"
#include "host/RequestsScan.h"
#include "host/SnapshotCheck.h"
#include "host/SnapshotPublisher.h"
#include "host/StaleTemporaries.h"

namespace skiffwise {

namespace {

// Worded to stand alone or to follow "remove it, then ", as exchangeDirectoryLine uses it both
// ways.
const char* const kPublish = "publish a snapshot with skiffwise-host publish, which makes it";
const char* const kGrant = "give the user read and write access to it (chmod u+rwx)";

// The mend of a fault that keeps the user from a folder: a file system
// mounted read-only is none that a mode can change.
std::string grantMend(const FileFault& fault) {
  if (fault.error == EROFS) {
    return "remount its file system read-write, which no chmod can do, or choose a home on another file "
           "system with --home DIR";
  }
  return kGrant;
}

std::string kindText(FileKind kind) {
  switch (kind) {
    case FileKind::regular:
      return "a file";
    case FileKind::folder:
      return "a folder";
    case FileKind::symbolicLink:
      return "a symbolic link";
    case FileKind::other:
      break;
  }
  return "neither file nor folder";
}

// Never negative: a file dated ahead of now counts as 0 s old. Use whenText where a date ahead
// must be shown.
std::chrono::seconds age(FileTime modified, FileTime now) {
  return std::max(std::chrono::duration_cast<std::chrono::seconds>(ageOf(modified, now)),
                  std::chrono::seconds(0));
}

// Rounds down to one unit: 59 gives "59 s", 3599 gives "59 min" and 90000 gives "1 d". The count
// should not be negative, as any such value would pass the first test; whenText turns the sign
// before calling.
std::string ageText(std::chrono::seconds seconds) {
  const auto count = seconds.count();
  if (count < 60) return std::to_string(count) + " s";
  if (count < 3600) return std::to_string(count / 60) + " min";
  if (count < 86400) return std::to_string(count / 3600) + " h";
  return std::to_string(count / 86400) + " d";
}

// The mends of a folder's own faults.
std::string ownerMend(const std::string& path) {
  // The path stands in double quotes so that a folder name with spaces survives when the command
  // is pasted into a shell.
  return "give it to the user (chown $USER \"" + withoutTrailingSlashes(path) + "\"), or remove it";
}
std::string narrowMend(const std::string& path) {
  return "take the other users' write access away (chmod go-w \"" + withoutTrailingSlashes(path) + "\")";
}

// Fills the last three digits from the right, three bits at a time, and leaves the leading 0: the
// bits 0775 give '5', '7', '7' and so "0775". Bits above the lowest nine are not shown.
std::string modeText(std::uint32_t permissions) {
  std::string text = "0000";
  for (std::size_t digit = 3; digit >= 1; --digit, permissions >>= 3) {
    text[digit] = static_cast<char>('0' + (permissions & 7));
  }
  return text;
}

// How the doctor words what the kit's rule for a folder fit to work in
// refused there: why a link is never followed, and the mends.
struct RefusalWords {
  // Continues the sentence "<path> is a symbolic link, ", so it starts with "which".
  std::string link;
  std::string linkMend;
  // For an entry that is not a folder, such as a plain file in its place.
  std::string removeMend;
};

// The failure that the kit's rule gave when it opened the folder at path
// (whose entry is of kind), or none when the fault is of another cause.
std::optional<CheckLine> refusedLine(const std::string& what, const std::string& path, const FileFault& fault,
                                     FileKind kind, const RefusalWords& words) {
  // kind serves only the wording of notAFolder. For other causes the caller gets none and must
  // word the failure itself, from the fault's reason.
  switch (fault.found) {
    case FileFault::Found::symbolicLink:
      return failLine(what, path + " is a symbolic link, " + words.link, words.linkMend);
    case FileFault::Found::notAFolder:
      return failLine(what, path + " is " + kindText(kind) + ", not a folder", words.removeMend);
    case FileFault::Found::otherOwner:
      return failLine(what, path + " belongs to another user", ownerMend(path));
    default:
      return std::nullopt;
  }
}

// The doctor's own rule on top of the kit's: no other user may write in a
// folder of the exchange, where the kit would still work.
std::optional<CheckLine> writableByOthersLine(const std::string& what, const std::string& path,
                                              Folder& folder) {
  // Asks the folder that is already open, not its path, so the answer is about the very folder
  // that the other checks use.
  const auto status = folder.ownStatus();
  if (const auto* fault = std::get_if<FileFault>(&status)) {
    return failLine(what, "cannot look at " + path + ": " + fault->reason, grantMend(*fault));
  }
  const auto permissions = std::get<FileStatus>(status).permissions;
  // 0022 holds the write bits of the group and of others. Mode 0755 gives 0 and passes; 0775
  // leaves 0020 and fails, although only the group can write.
  if ((permissions & 0022) == 0) return std::nullopt;
  return failLine(what, path + " can be written by other users (mode " + modeText(permissions) + ")",
                  narrowMend(path));
}

// A failed look counts as other, which kindText words as "neither file nor folder"; the kind only
// fills in a message, so the fault is not passed on.
FileKind kindOf(const std::variant<FileStatus, FileFault>& status) {
  const auto* found = std::get_if<FileStatus>(&status);
  return found ? found->kind : FileKind::other;
}

using OpenedFolder = std::variant<std::unique_ptr<Folder>, FileFault>;

CheckLine exchangeDirectoryLine(const std::string& directory, HostFileSystem& files,
                                const OpenedFolder& opened) {
  const std::string what = "exchange directory";
  if (const auto* fault = std::get_if<FileFault>(&opened)) {
    // Tested before the refusals, because a directory that does not exist needs publishing, not a
    // change of mode or owner.
    if (fault->error == ENOENT) return failLine(what, directory + " does not exist", kPublish);
    const RefusalWords words{"which the extension's sandbox does not follow", "make it a folder of its own",
                             std::string("remove it, then ") + kPublish};
    // The slashes must go: under POSIX path rules "link/" names what the link points to, so the
    // link itself would not be seen.
    const auto kind = kindOf(files.status(withoutTrailingSlashes(directory)));
    if (auto refused = refusedLine(what, directory, *fault, kind, words)) return std::move(*refused);
    return failLine(what, directory + " cannot be read: " + fault->reason, grantMend(*fault));
  }
  auto& folder = *std::get<std::unique_ptr<Folder>>(opened);
  // From here on the folder is open. Its mode, listing and access are tried in turn, and the first
  // that fails makes the line, so ok means that all three passed.
  if (auto writable = writableByOthersLine(what, directory, folder)) return std::move(*writable);
  const auto listed = folder.list();
  if (const auto* unlisted = std::get_if<FileFault>(&listed)) {
    return failLine(what, directory + " cannot be read: " + unlisted->reason, grantMend(*unlisted));
  }
  // Listing shows only that the folder can be read; a folder without write access would pass up to
  // this point.
  if (const auto denied = folder.checkAccess()) {
    return failLine(what, directory + " cannot be written: " + denied->reason, grantMend(*denied));
  }
  return okLine(what, directory);
}

// Whether the folder name of the exchange directory (none when that could
// not be opened, opening gave fault) is present, or the failure that it is
// there but unfit; remade tells who makes it again.
std::variant<bool, CheckLine> lookAtFolder(const std::string& what, const std::string& directory,
                                           Folder* exchange, const FileFault& fault, std::string_view name,
                                           const std::string& remade) {
  // A missing exchange directory makes the inner folder merely absent, which is no failure of its
  // own. With any other fault nothing can be said about the folder, so the line is skipped;
  // exchangeDirectoryLine has already reported the cause.
  if (exchange == nullptr) {
    if (fault.error == ENOENT) return false;
    return skipLine(what, "the exchange directory cannot be used");
  }
  const std::string path = pathIn(directory, name);
  // Opened by name within the open exchange directory, so the lookup does not walk the directory's
  // path a second time.
  const auto opened = exchange->openFolder(std::string(name));
  if (const auto* refusal = std::get_if<FileFault>(&opened)) {
    // These folders are made on demand, so absence is a normal state, and the callers report it as
    // ok.
    if (refusal->error == ENOENT) return false;
    const RefusalWords words{"which is never followed there", "remove the link; " + remade,
                             "remove it; " + remade};
    const auto kind = kindOf(exchange->status(std::string(name)));
    if (auto refused = refusedLine(what, path, *refusal, kind, words)) return std::move(*refused);
    return failLine(what, "cannot look at " + path + ": " + refusal->reason, grantMend(*refusal));
  }
  if (auto writable = writableByOthersLine(what, path, *std::get<std::unique_ptr<Folder>>(opened)))
    return std::move(*writable);
  return true;
}

// The exchange directory as the checks see it: opened on the kit's terms,
// or the fault of opening it.
struct ExchangeHandle {
  // Borrowed from the result of openFolder in checkExchange, which must outlive this handle; null
  // when opening failed.
  Folder* folder = nullptr;
  // Has meaning only while folder is null.
  FileFault fault;
};

CheckLine requestsFolderLine(const std::string& directory, const ExchangeHandle& exchange) {
  const std::string what = "Requests folder";
  auto looked = lookAtFolder(what, directory, exchange.folder, exchange.fault, kRequestsFolderName,
                             "the extension makes the folder with the next request");
  if (auto* failed = std::get_if<CheckLine>(&looked)) return std::move(*failed);
  if (!std::get<bool>(looked)) return okLine(what, "none yet; the extension makes it with the first request");
  return okLine(what, "present");
}

CheckLine hostFoldersLine(const std::string& directory, const ExchangeHandle& exchange) {
  const std::string what = "Taken and Rejected folders";
  // One line covers both folders: the first that is unfit, or that had to be skipped, ends the
  // loop and becomes the outcome. A missing one does not stop it.
  for (const auto name : {kTakenFolderName, kRejectedFolderName}) {
    auto looked = lookAtFolder(what, directory, exchange.folder, exchange.fault, name,
                               "skiffwise-host take makes the folder again");
    if (auto* failed = std::get_if<CheckLine>(&looked)) return std::move(*failed);
  }
  return okLine(what, "the user's own where present; skiffwise-host take makes them when needed");
}

CheckLine snapshotLine(const std::string& directory, HostFileSystem& files, const ExchangeHandle& exchange) {
  const std::string what = "snapshot";
  const std::string path = pathIn(directory, kSnapshotFileName);
  // Read as the extension reads it, by its path.
  const auto verdict = checkSnapshotFile(files, path);
  switch (verdict.kind) {
    case SnapshotVerdict::Kind::menu:
      return okLine(what, verdict.line);
    case SnapshotVerdict::Kind::noRoots:
      return failLine(what, verdict.line, "publish a snapshot with at least one destination");
    case SnapshotVerdict::Kind::unreadable:
      break;
  }
  // The verdict stands by now; this look only chooses the most helpful mend. Without an open
  // directory the status is the fault, and the general mend at the end is given.
  const auto status = exchange.folder ? exchange.folder->status(std::string(kSnapshotFileName))
                                      : std::variant<FileStatus, FileFault>(exchange.fault);
  if (const auto* found = std::get_if<FileStatus>(&status)) {
    // A folder under the snapshot's name has to be removed by hand before a publish is any use, so
    // it gets a mend of its own.
    if (found->kind == FileKind::folder) {
      return failLine(
          what, verdict.line,
          "remove the folder " + path + ", then publish the snapshot with skiffwise-host publish");
    }
    // A file of exactly the limit is not too large, so it falls through to the general mend.
    if (found->size > kMaxSnapshotFileSize) {
      return failLine(
          what, verdict.line,
          "publish a snapshot of at most " + sizeText(kMaxSnapshotFileSize) + " with skiffwise-host publish");
    }
  }
  return failLine(what, verdict.line,
                  "publish the snapshot with skiffwise-host publish, which checks it first");
}

// The mend of a fault met on the way through the exchange directory.
std::string mendOf(const FileFault& fault) {
  // Unlike refusedLine, this has no path or kind at hand, so its mends speak of the folders in
  // general and name both parties that make them again.
  switch (fault.found) {
    case FileFault::Found::symbolicLink:
      return "remove the link; the extension and skiffwise-host take make the folders again";
    case FileFault::Found::otherOwner:
      return "give it to the user (chown), or remove it";
    case FileFault::Found::notAFolder:
      return "remove it; the extension and skiffwise-host take make the folders again";
    default:
      return grantMend(fault);
  }
}

// ok when there are no names, else the failure that counts and lists them.
CheckLine leftoversLine(const std::string& what, const std::vector<std::string>& names,
                        const std::string& none, const std::string& found, const std::string& mend) {
  // The count comes first and found continues the sentence, as in "2 in Requests under request
  // names ...", so found must start in lower case and suit a number before it.
  if (names.empty()) return okLine(what, none);
  auto line = failLine(what, std::to_string(names.size()) + " " + found, mend);
  line.details = names;
  return line;
}

// How long ago, or how far ahead of now, a file was modified.
std::string whenText(FileTime modified, FileTime now) {
  // Keeps the sign that age drops. A file dated two minutes after now gives -120 s and reads
  // "dated 2 min ahead"; less than a second ahead is cut to 0 and reads "0 s old".
  const auto since = std::chrono::duration_cast<std::chrono::seconds>(ageOf(modified, now));
  if (since < std::chrono::seconds(0)) return "dated " + ageText(-since) + " ahead";
  return ageText(since) + " old";
}

// A leftover in folder as the details name it: shown, its age and its size.
std::string leftoverText(Folder& folder, const std::string& name, const std::string& shown, FileTime now) {
  const auto status = folder.status(name);
  const auto* found = std::get_if<FileStatus>(&status);
  // The file may have gone since it was listed. It is still named, only without age and size, so
  // the count stays that of the list.
  if (found == nullptr) return shown;
  return shown + ": " + whenText(found->modified, now) + ", " + sizeText(found->size);
}

// The Requests folder of the exchange directory, where both are present and fit.
std::unique_ptr<Folder> openRequests(const std::string& directory, const ExchangeHandle& exchange) {
  // Null stands for an unopened exchange directory, an absent Requests folder and a fault alike.
  // No fault is lost by that, as requestsFolderLine has already reported on the folder.
  if (exchange.folder == nullptr) return nullptr;
  auto requests = openFolderIfPresent(*exchange.folder, directory, kRequestsFolderName);
  auto* present = std::get_if<std::unique_ptr<Folder>>(&requests);
  return present ? std::move(*present) : nullptr;
}

// What killed writers left in Requests (named by scan) and killed publishes
// beside the snapshot, each with its age and size.
CheckLine temporariesLine(const std::string& directory, Folder* exchange, Folder* requests,
                          const std::vector<std::string>& inRequests, FileTime now) {
  std::vector<std::string> details;
  if (requests != nullptr) {
    for (const auto& name : inRequests) {
      details.push_back(leftoverText(*requests, name, pathIn(kRequestsFolderName, name), now));
    }
  }
  std::sort(details.begin(), details.end());
  // Marks the border inside details: entries before it come from Requests, those after it from
  // publishes. With 2 and 1 of them, ofWrites is 2 and the size 3, so ofPublishes is true. Nothing
  // may be put in front of the border later.
  const std::size_t ofWrites = details.size();
  if (exchange != nullptr) {
    const auto listed = exchange->list();
    const auto* entries = std::get_if<std::vector<FolderEntry>>(&listed);
    // Without a listing an empty list of names stands in, the variant's first alternative. A fault
    // from staleTemporaries likewise adds no names, so this line tells only of files that were
    // found.
    const auto stale = entries ? staleTemporaries(*exchange, directory, *entries, isPublishTemporaryName, now)
                               : std::variant<std::vector<std::string>, FileFault>();
    if (const auto* names = std::get_if<std::vector<std::string>>(&stale)) {
      for (const auto& name : *names) details.push_back(leftoverText(*exchange, name, name, now));
    }
    // Sorts only the part behind the border; sorting the whole would mix the two groups.
    std::sort(details.begin() + static_cast<std::ptrdiff_t>(ofWrites), details.end());
  }
  const std::string what = "temporary files";
  if (details.empty()) return okLine(what, "none stale");
  const bool ofPublishes = details.size() > ofWrites;
  std::string why = std::to_string(details.size()) + " older than " + std::string(kAbandonedAfterWords) +
                    " or dated more than " + std::string(kAheadAtMostWords) + " ahead, left by ";
  if (ofWrites > 0) why += "cut-off writes in Requests";
  if (ofWrites > 0 && ofPublishes) why += " and ";
  if (ofPublishes) why += "killed publishes";
  // Different commands clean up the two places, so the mend follows which groups are present:
  // publish for files beside the snapshot, take for those in Requests, and both when both were
  // found.
  std::string mend = "the next skiffwise-host publish removes them";
  if (ofWrites > 0) {
    mend = ofPublishes ? "skiffwise-host take removes those in Requests, as every host application should, "
                         "and the next skiffwise-host publish the others"
                       : "skiffwise-host take removes them, as every host application should";
  }
  auto line = failLine(what, why, mend);
  line.details = std::move(details);
  return line;
}

// Entries under request names that no host can take, as the scan listed
// them: links, folders, FIFOs and others' files.
CheckLine oddEntriesLine(Folder* requests, const std::vector<WaitingRequest>& entries) {
  std::vector<std::string> odd;
  for (const auto& entry : entries) {
    // The kind from the scan is enough for links, folders and the like. Only a regular file needs
    // another look, to learn its owner.
    if (entry.kind != FileKind::regular) {
      odd.push_back(entry.name + ": " + kindText(entry.kind));
      continue;
    }
    if (requests == nullptr) continue;
    const auto status = requests->status(entry.name);
    const auto* found = std::get_if<FileStatus>(&status);
    // A file whose status cannot be had, for instance because it was taken meanwhile, is not
    // counted as odd.
    if (found != nullptr && !found->ownedByUser) odd.push_back(entry.name + ": a file of another user's");
  }
  std::sort(odd.begin(), odd.end());
  return leftoversLine("unreadable requests", odd, "none",
                       "in Requests under request names are not files of the user's, which no host can take",
                       "remove them, or run skiffwise-host take, which moves them into Rejected");
}

void requestLines(const std::string& directory, HostFileSystem& files, const ExchangeHandle& exchange,
                  FileTime now, const CheckReport& report) {
  const std::string what = "requests";
  // Scans by the directory's path and not through the handle, so it meets its own fault if the
  // directory is unfit. That fault ends the group: the lines on odd entries, temporary files and
  // Taken folders are then not reported.
  const auto scanned = scanRequests(files, directory, now);
  if (const auto* fault = std::get_if<FileFault>(&scanned))
    return report(failLine(what, fault->reason, mendOf(*fault)));
  const auto& scan = std::get<RequestsScan>(scanned);
  const auto& waiting = scan.requests.waiting;
  if (waiting.empty()) {
    report(okLine(what, "none waiting"));
  } else {
    // Takes the first entry as the oldest, and so relies on scanRequests giving the waiting
    // requests in order of age.
    const auto oldest = age(waiting.front().modified, now);
    const auto overdue = std::count_if(waiting.begin(), waiting.end(), [&](const WaitingRequest& request) {
      // Strictly longer than the limit, and measured with age, so a request dated ahead counts as
      // 0 s and is not overdue.
      return age(request.modified, now) > kAbandonedAfter;
    });
    // Builds, for three requests with one overdue, "3 waiting, 1 of them longer than ..., the
    // oldest for 2 h". A single overdue request is enough to turn the line into a failure.
    auto counted = std::to_string(waiting.size()) + " waiting, ";
    if (overdue > 0) {
      counted += std::to_string(overdue) + " of them longer than " + std::string(kAbandonedAfterWords) + ", ";
    }
    counted += "the oldest for " + ageText(oldest);
    if (overdue > 0) {
      report(failLine(what, "the host application is not taking requests: " + counted,
                      "start the host application, or take them with skiffwise-host take"));
    } else {
      report(okLine(what, counted));
    }
  }

  // Opened once for the two lines below and kept here, since they borrow it as a plain pointer. It
  // may be null, and both allow for that.
  const auto requests = openRequests(directory, exchange);
  report(oddEntriesLine(requests.get(), waiting));
  report(temporariesLine(directory, exchange.folder, requests.get(), scan.requests.staleTemporaries, now));
  const auto& empty = scan.emptyAbandonedClaims;
  // Only abandoned claims that still hold requests make this a failure. Empty ones are mentioned
  // in the ok text alone, as the next taker clears them.
  auto taken = leftoversLine(
      "Taken folders", scan.abandonedClaims,
      empty.empty() ? "none whose taker died"
                    : std::to_string(empty.size()) + " whose taker died, empty; the next taker removes them",
      "whose taker died hold requests that nobody takes",
      "start the host application, or skiffwise-host take, which takes them over");
  // Takers pass them over, so they hinder nothing, but nothing removes them either.
  if (!scan.strayClaims.empty()) {
    // Added after the verdict is set, so stray entries alone leave the line ok while their reasons
    // still show as details.
    taken.why += "; " + std::to_string(scan.strayClaims.size()) +
                 " named like a claim but no taker's folder, which takers pass over";
    for (const auto& stray : scan.strayClaims) taken.details.push_back(stray.reason);
  }
  report(std::move(taken));
}

}  // namespace

void checkExchange(const std::string& exchangeDirectory, HostFileSystem& files, FileTime now,
                   const CheckReport& report) {
  // Must stay alive to the end of the method: it owns the folder that the handle only points to.
  const auto opened = files.openFolder(exchangeDirectory);
  ExchangeHandle exchange;
  if (const auto* folder = std::get_if<std::unique_ptr<Folder>>(&opened)) {
    exchange.folder = folder->get();
  } else {
    exchange.fault = std::get<FileFault>(opened);
  }
  // Reported before the lines that depend on the directory, so that the cause is read ahead of any
  // "cannot be used" that follows from it.
  report(exchangeDirectoryLine(exchangeDirectory, files, opened));
  report(requestsFolderLine(exchangeDirectory, exchange));
  report(hostFoldersLine(exchangeDirectory, exchange));
  report(snapshotLine(exchangeDirectory, files, exchange));
  requestLines(exchangeDirectory, files, exchange, now, report);
}

}  // namespace skiffwise
