/*
 * Runs the Nautilus module check against real folders built in a temporary directory and compares
 * the report it gives with the exact expected text. A table supplies the cases: each row fills a
 * folder through its make function and holds the report with <folder> in place of the path, since
 * the path differs from run to run. The one test body builds the folder, runs the check and fills
 * in the path before it compares.
 */
#include "host/doctor/NautilusChecks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/PosixHostFileSystem.h"
#include "tests/TemporaryDirectory.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

// The first literal is split because a hex escape takes as many hex digits as follow: "\x7fELF"
// would read 7fE as one number, too large for a char. The provider name sits between other bytes,
// so a match has to be found inside the content.
const std::string kHoldsTheName = std::string(
                                      "\x7f"
                                      "ELF...") +
                                  "SkiffwiseMenuProvider" + "...";

// One row of the table. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct ModulesCase {
  const char* name;
  // Gets a path that does not exist yet; a row that writes nothing leaves the folder absent.
  std::function<void(const fs::path&)> make;
  // With the folder for <folder>.
  std::string line;
};

class NautilusModules : public testing::TestWithParam<ModulesCase> {};

TEST_P(NautilusModules, ExactlyOneRegistersTheMenu) {
  TemporaryDirectory root;
  const fs::path folder = root.path() / "extensions-4";
  GetParam().make(folder);
  PosixHostFileSystem files;
  std::vector<std::string> lines;
  checkNautilusModules(folder.string(), files,
                       [&](const CheckLine& line) { lines.push_back(formatCheckLine(line)); });
  std::string expected = GetParam().line;
  // Replaces until no placeholder is left, three times for the row "two". 8 is the length of
  // "<folder>"; the loop would not end if the folder's own path held that text.
  for (std::size_t at; (at = expected.find("<folder>")) != std::string::npos;) {
    expected.replace(at, 8, folder.string());
  }
  // Comparing the whole vector also fails a check that reports a second line or none.
  EXPECT_EQ(lines, std::vector<std::string>{expected});
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before the
// check reads them.
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NautilusModules,
    testing::Values(
        ModulesCase{"one",
                    [](const fs::path& at) {
                      write(at / "libskiffwise-nautilus.so", kHoldsTheName);
                      write(at / "libnautilus-image-properties.so", "other");
                    },
                    "ok: Nautilus module: <folder>/libskiffwise-nautilus.so registers the Skiffwise menu\n"},
        ModulesCase{"none",
                    [](const fs::path& at) {
                      write(at / "libnautilus-image-properties.so", "other");
                      // Not a module, whatever it holds.
                      write(at / "libskiffwise-nautilus.so.bak", kHoldsTheName);
                    },
                    "fail: Nautilus module: no module in <folder> registers the Skiffwise menu; install "
                    "libskiffwise-nautilus.so there (cmake --install), then quit Files (nautilus -q)\n"},
        ModulesCase{
            "two",
            [](const fs::path& at) {
              write(at / "libskiffwise-nautilus.so", kHoldsTheName);
              write(at / "libskiffwise-old.so", kHoldsTheName);
            },
            "fail: Nautilus module: 2 modules in <folder> register the Skiffwise menu: Nautilus shows the "
            "entry of the first it loads, which the folder's order decides, with a GLib critical for the "
            "rest; "
            "remove all but one, then quit Files (nautilus -q)\n"
            "    <folder>/libskiffwise-nautilus.so\n    <folder>/libskiffwise-old.so\n"},
        ModulesCase{
            "copyAndLink",
            [](const fs::path& at) {
              write(at / "libskiffwise-nautilus.so", kHoldsTheName);
              // The relative target is resolved from the link's own folder. The link counts as a
              // second module and is expected first in the list, as "linked" sorts before
              // "nautilus", though it is made later.
              fs::create_symlink("libskiffwise-nautilus.so", at / "libskiffwise-linked.so");
              // Nothing that Nautilus could load.
              fs::create_symlink("missing.so", at / "libskiffwise-dangling.so");
            },
            "fail: Nautilus module: 2 modules in <folder> register the Skiffwise menu: Nautilus shows the "
            "entry of the first it loads, which the folder's order decides, with a GLib critical for the "
            "rest; "
            "remove all but one, then quit Files (nautilus -q)\n"
            "    <folder>/libskiffwise-linked.so\n    <folder>/libskiffwise-nautilus.so\n"},
        ModulesCase{"noFolder", [](const fs::path&) {},
                    "fail: Nautilus module: <folder> cannot be read: " + std::string(std::strerror(ENOENT)) +
                        "; install libskiffwise-nautilus.so there (cmake --install), then quit Files "
                        "(nautilus -q)\n"}),
    [](const testing::TestParamInfo<ModulesCase>& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace skiffwise
