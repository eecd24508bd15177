#include "host/doctor/NautilusChecks.h"

#include <algorithm>
#include <cstdint>
#include <variant>
#include <vector>

#include "host/HostPaths.h"
#include "platform/nautilus/MenuProviderTypeName.h"

namespace skiffwise {

namespace {

constexpr const char* kWhat = "Nautilus module";
// Far above any Nautilus module; a larger file there is not ours.
constexpr std::uint64_t kLargestModule = std::uint64_t{256} << 20;

// The module hands GLib the type's name as it registers it, so the text
// is in every build of it, stripped or not.
bool registersTheProvider(const WholeFile& module) {
  return module.bytes.view().find(kMenuProviderTypeName) != std::string_view::npos;
}

}  // namespace

void checkNautilusModules(const std::string& extensionFolder, HostFileSystem& files,
                          const CheckReport& report) {
  const std::string install =
      "install libskiffwise-nautilus.so there (cmake --install), then quit Files (nautilus -q)";
  auto listed = files.listFolder(extensionFolder);
  if (const auto* fault = std::get_if<FileFault>(&listed)) {
    report(failLine(kWhat, extensionFolder + " cannot be read: " + fault->reason, install));
    return;
  }
  std::vector<std::string> registering;
  for (const FolderEntry& entry : std::get<std::vector<FolderEntry>>(listed)) {
    // Nautilus loads every file whose name ends in ".so", links followed.
    if ((entry.kind != FileKind::regular && entry.kind != FileKind::symbolicLink) ||
        !entry.name.ends_with(".so")) {
      continue;
    }
    const auto read = files.readWholeFile(pathIn(extensionFolder, entry.name), kLargestModule);
    if (const auto* module = std::get_if<WholeFile>(&read);
        module != nullptr && registersTheProvider(*module)) {
      registering.push_back(pathIn(extensionFolder, entry.name));
    }
  }
  std::sort(registering.begin(), registering.end());
  if (registering.empty()) {
    report(failLine(kWhat, "no module in " + extensionFolder + " registers the Skiffwise menu", install));
  } else if (registering.size() == 1) {
    report(okLine(kWhat, registering.front() + " registers the Skiffwise menu"));
  } else {
    CheckLine line =
        failLine(kWhat,
                 std::to_string(registering.size()) + " modules in " + extensionFolder +
                     " register the Skiffwise menu: Nautilus shows the entry of the first it "
                     "loads, which the folder's order decides, with a GLib critical for the rest",
                 "remove all but one, then quit Files (nautilus -q)");
    line.details = registering;
    report(std::move(line));
  }
}

}  // namespace skiffwise
