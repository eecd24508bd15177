#pragma once

#include <optional>
#include <string>

namespace skiffwise::host {

struct DoctorOptions {
  std::optional<std::string> home;
  // The extension bundle; by default the one inside the host application in
  // /Applications or the home's Applications.
  std::optional<std::string> bundle;
  bool fix = false;
  // Off macOS: Nautilus's extension folder; by default the one that
  // the module was built to install into, and without one no check.
  std::optional<std::string> nautilusExtensions;
};

// Prints one line per check; 0 when nothing failed, 1 when something did.
int runDoctor(const DoctorOptions& options);

}  // namespace skiffwise::host
