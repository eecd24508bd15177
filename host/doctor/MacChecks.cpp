/*
 * Settles which extension bundle to check, then runs the bundle, registration and rejection checks
 * on it. A bundle named in the setup wins; otherwise the applications folders are searched, and a
 * lone find is taken. The choice comes back as either a path or a finished report line, so when
 * there is no bundle that line is reported and the last two checks still run without one.
 */
#include "host/doctor/MacChecks.h"

#include <errno.h>

#include <algorithm>
#include <utility>
#include <variant>
#include <vector>

#include "host/HostPaths.h"
#include "host/doctor/BundleChecks.h"
#include "host/doctor/ExtensionFacts.h"
#include "host/doctor/Registration.h"
#include "host/doctor/Rejections.h"

namespace skiffwise {

namespace {

const char* const kBundleWhat = "extension bundle";

// The extension inside each application of the folder.
std::variant<std::vector<std::string>, FileFault> embeddedExtensions(HostFileSystem& files,
                                                                     const std::string& folder) {
  auto listed = files.listFolder(folder);
  if (auto* fault = std::get_if<FileFault>(&listed)) return std::move(*fault);
  std::vector<std::string> found;
  for (const auto& entry : std::get<std::vector<FolderEntry>>(listed)) {
    // An entry listed as a symbolic link is passed over, even if it leads to an application.
    if (entry.kind != FileKind::folder || !entry.name.ends_with(".app")) continue;
    auto path = pathIn(pathIn(folder, entry.name), "Contents/PlugIns/" + std::string(kExtensionBundleName));
    const auto status = files.status(path);
    // A fault here counts as "no extension inside", so one unreadable application does not end the
    // search.
    const auto* isThere = std::get_if<FileStatus>(&status);
    if (isThere != nullptr && isThere->kind == FileKind::folder) found.push_back(std::move(path));
  }
  return found;
}

// The bundle to check, or the line that says why there is none: a skip when
// no bundle was named and none is installed, as off a Mac.
std::variant<std::string, CheckLine> bundleToCheck(const MacCheckSetup& setup, HostFileSystem& files) {
  const std::string named = "name the extension bundle with --bundle PATH";
  // A named bundle that is missing or not a folder fails at once; the search below never stands in
  // for it.
  if (setup.bundle) {
    const auto status = files.status(*setup.bundle);
    if (const auto* fault = std::get_if<FileFault>(&status)) {
      return failLine(kBundleWhat, *setup.bundle + ": " + fault->reason, named);
    }
    if (std::get<FileStatus>(status).kind != FileKind::folder) {
      return failLine(kBundleWhat, *setup.bundle + " is not a folder", named);
    }
    return *setup.bundle;
  }
  std::vector<std::string> bundles;
  for (const auto& folder : setup.applicationsFolders) {
    auto found = embeddedExtensions(files, folder);
    if (const auto* fault = std::get_if<FileFault>(&found)) {
      // A folder that does not exist holds no applications. Other faults end the search, since a
      // bundle there would go uncounted.
      if (fault->error == ENOENT) continue;
      return failLine(kBundleWhat, "cannot list " + folder + ": " + fault->reason, named);
    }
    for (auto& bundle : std::get<std::vector<std::string>>(found)) bundles.push_back(std::move(bundle));
  }
  // Keeps the failure text below the same whatever order the folders were listed in.
  std::sort(bundles.begin(), bundles.end());
  if (bundles.empty()) {
    return skipLine(kBundleWhat, "no application in " + joined(setup.applicationsFolders, " or ") +
                                     " holds " + "Contents/PlugIns/" + std::string(kExtensionBundleName));
  }
  if (bundles.size() > 1) {
    return failLine(kBundleWhat, "several applications hold it: " + joined(bundles, ", "),
                    "keep one host application, or " + named);
  }
  return std::move(bundles.front());
}

}  // namespace

void runMacChecks(const MacCheckSetup& setup, HostFileSystem& files, ProgramRunner& runner,
                  const CheckReport& report) {
  const Tools tools{runner, setup.limit};
  auto chosen = bundleToCheck(setup, files);
  // Stays empty when no bundle was settled on; checkRegistration then judges the copy in use, or
  // else the first one registered.
  std::optional<std::string> bundle;
  if (auto* line = std::get_if<CheckLine>(&chosen)) {
    report(std::move(*line));
  } else {
    bundle = std::move(std::get<std::string>(chosen));
    report(okLine(kBundleWhat, *bundle));
    checkBundle(*bundle, tools, report);
  }
  const std::string identifier(kExtensionBundleIdentifier);
  // Its advice points to the bundle's checks "above" and the rejections "below", so the order of
  // these calls must stay.
  checkRegistration(bundle, identifier, setup.fix, tools, report);
  checkRejections(bundle, identifier, tools, report);
}

}  // namespace skiffwise
