#include "host/doctor/ExchangeChecks.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <utility>
#include <variant>

#include "exchange/ExchangeDirectory.h"
#include "host/HostPaths.h"
#include "host/RequestsScan.h"
#include "host/SnapshotCheck.h"

namespace skiffwise {

namespace {

// A host application that runs takes a request within moments; one this old
// waits for a host that does not.
constexpr std::chrono::minutes kTakenWithin{10};

const char* const kPublish = "publish a snapshot with skiffwise-host publish, which makes it";
const char* const kGrant = "give the user read and write access to it (chmod u+rwx)";

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();
  return path;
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

std::chrono::seconds age(FileTime modified, FileTime now) {
  return std::max(std::chrono::duration_cast<std::chrono::seconds>(ageOf(modified, now)),
                  std::chrono::seconds(0));
}

std::string ageText(std::chrono::seconds seconds) {
  const auto count = seconds.count();
  if (count < 60) return std::to_string(count) + " s";
  if (count < 3600) return std::to_string(count / 60) + " min";
  if (count < 86400) return std::to_string(count / 3600) + " h";
  return std::to_string(count / 86400) + " d";
}

CheckLine exchangeDirectoryLine(const std::string& directory, FileSystem& files) {
  const std::string what = "exchange directory";
  const auto status = files.status(withoutTrailingSlash(directory));
  if (const auto* fault = std::get_if<FileFault>(&status)) {
    if (fault->error == ENOENT) return failLine(what, directory + " does not exist", kPublish);
    return failLine(what, "cannot look at " + directory + ": " + fault->reason, kGrant);
  }
  const auto kind = std::get<FileStatus>(status).kind;
  if (kind == FileKind::symbolicLink) {
    return failLine(what, directory + " is a symbolic link, which the extension's sandbox does not follow",
                    "make it a folder of its own");
  }
  if (kind != FileKind::folder) {
    return failLine(what, directory + " is " + kindText(kind) + ", not a folder",
                    std::string("remove it, then ") + kPublish);
  }
  const auto listed = files.listFolder(directory);
  if (const auto* fault = std::get_if<FileFault>(&listed)) {
    return failLine(what, directory + " cannot be read: " + fault->reason, kGrant);
  }
  if (const auto fault = files.checkFolderAccess(directory)) {
    return failLine(what, directory + " cannot be written: " + fault->reason, kGrant);
  }
  return okLine(what, directory);
}

CheckLine requestsFolderLine(const std::string& directory, FileSystem& files) {
  const std::string what = "Requests folder";
  const auto path = pathIn(directory, kRequestsFolderName);
  const auto status = files.status(path);
  if (const auto* fault = std::get_if<FileFault>(&status)) {
    if (fault->error == ENOENT)
      return okLine(what, "none yet; the extension makes it with the first request");
    return failLine(what, "cannot look at " + path + ": " + fault->reason, kGrant);
  }
  const auto kind = std::get<FileStatus>(status).kind;
  if (kind != FileKind::folder) {
    return failLine(what, path + " is " + kindText(kind) + ", not a folder",
                    "remove it; the extension makes the folder with the next request");
  }
  return okLine(what, "present");
}

CheckLine snapshotLine(const std::string& directory, FileSystem& files) {
  const std::string what = "snapshot";
  const auto verdict = checkSnapshotFile(files, pathIn(directory, kSnapshotFileName));
  switch (verdict.kind) {
    case SnapshotVerdict::Kind::menu:
      return okLine(what, verdict.line);
    case SnapshotVerdict::Kind::noRoots:
      return failLine(what, verdict.line, "publish a snapshot with at least one destination");
    case SnapshotVerdict::Kind::unreadable:
      break;
  }
  return failLine(what, verdict.line,
                  "publish the snapshot with skiffwise-host publish, which checks it first");
}

// ok when there are no names, else the failure that counts and lists them.
CheckLine leftoversLine(const std::string& what, const std::vector<std::string>& names,
                        const std::string& none, const std::string& found, const std::string& mend) {
  if (names.empty()) return okLine(what, none);
  auto line = failLine(what, std::to_string(names.size()) + " " + found, mend);
  line.details = names;
  return line;
}

void requestLines(const std::string& directory, FileSystem& files, FileTime now, const CheckReport& report) {
  const std::string what = "requests";
  const auto scanned = scanRequests(files, directory, now);
  if (const auto* fault = std::get_if<FileFault>(&scanned))
    return report(failLine(what, fault->reason, kGrant));
  const auto& scan = std::get<RequestsScan>(scanned);
  const auto& waiting = scan.requests.waiting;
  if (waiting.empty()) {
    report(okLine(what, "none waiting"));
  } else {
    const auto oldest = age(waiting.front().modified, now);
    const auto counted = std::to_string(waiting.size()) + " waiting, the oldest for " + ageText(oldest);
    if (oldest > kTakenWithin) {
      report(failLine(what, "the host application is not taking requests: " + counted,
                      "start the host application, or take them with skiffwise-host take"));
    } else {
      report(okLine(what, counted));
    }
  }

  report(leftoversLine("temporary files", scan.requests.staleTemporaries, "none stale",
                       "in Requests older than ten minutes, left by cut-off writes",
                       "skiffwise-host take removes them, as every host application should"));
  report(leftoversLine("Taken folders", scan.abandonedClaims, "none whose taker died",
                       "whose taker died hold requests that nobody takes",
                       "start the host application, or skiffwise-host take, which takes them over"));
}

}  // namespace

void checkExchange(const std::string& exchangeDirectory, FileSystem& files, FileTime now,
                   const CheckReport& report) {
  report(exchangeDirectoryLine(exchangeDirectory, files));
  report(requestsFolderLine(exchangeDirectory, files));
  report(snapshotLine(exchangeDirectory, files));
  requestLines(exchangeDirectory, files, now, report);
}

}  // namespace skiffwise
