// check's verdict is the extension's: over documents a host gets wrong and a
// corpus of damaged ones, the real extension object shows a menu exactly
// when check says so, with as many destinations and levels. Both read
// through one function, so where a table says what the extension must
// show, the extension is held to it as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "host/SnapshotCheck.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "tests/TemporaryDirectory.h"
#include "tests/host/ExtensionVerdict.h"
#include "tests/host/FileTimes.h"
#include "tests/host/SnapshotCorpus.h"
#include "tests/support/FileContent.h"

namespace skiffwise {
namespace {

namespace fs = std::filesystem;

// Holds one snapshot file under a temporary home and compares two readers of it:
// checkSnapshotFile, called directly, and the extension, asked through extensionMenu.
class CheckVerdict : public testing::Test {
 protected:
  // The members have their initialisers below, so exchange is already set when this body runs.
  CheckVerdict() { fs::create_directories(exchange); }

  // check's verdict on the snapshot file as it is now, against the menu
  // that the extension shows for it.
  void expectCheckSays(const std::optional<MenuShape>& menu, const std::string& label) {
    const auto verdict = checkSnapshotFile(files, snapshot);
    ASSERT_EQ(verdict.menu(), menu.has_value()) << label << ": " << verdict.line;
    if (!menu) {
      EXPECT_TRUE(verdict.line.starts_with("no menu: ")) << label;
      return;
    }
    EXPECT_TRUE(verdict.line.starts_with("menu: " + std::to_string(menu->destinations) +
                                         " destinations, depth " + std::to_string(menu->depth) +
                                         ", generated "))
        << label << ": " << verdict.line;
  }

  // Demands agreement only and leaves open which verdict it is, for documents whose outcome no
  // table states.
  void expectSameVerdict(const std::string& label) {
    expectCheckSays(extensionMenu(home.path().string()), label);
  }

  void expectSameVerdictOn(const std::string& document, const std::string& label) {
    writeFile(snapshot, document);
    expectSameVerdict(label);
  }

  // The extension shows expected for the snapshot file as it is now, and
  // check says so.
  void expectVerdict(const std::optional<MenuShape>& expected, const std::string& label) {
    const auto menu = extensionMenu(home.path().string());
    // Must be an assertion: past it, a menu implies that expected has a value, and the lines below
    // dereference it.
    ASSERT_EQ(menu.has_value(), expected.has_value()) << label;
    if (menu) {
      EXPECT_EQ(menu->destinations, expected->destinations) << label;
      EXPECT_EQ(menu->depth, expected->depth) << label;
    }
    expectCheckSays(menu, label);
  }

  TemporaryDirectory home;
  // home, exchange and snapshot build on one another, so their order matters. The file name is
  // appended directly, as the exchange path ends in a slash.
  const std::string exchange = exchangeDirectoryPath(home.path().string());
  const std::string snapshot = exchange + std::string(kSnapshotFileName);
  PosixHostFileSystem files;
};

const std::string kLeaf = nodeText("L", "/l");

// No shape: no menu.
struct HostMistake {
  std::string label;
  std::string document;
  std::optional<MenuShape> menu;
};

TEST_F(CheckVerdict, AgreesOnWhatHostsGetWrong) {
  // A holds a leaf and B, B holds a leaf, and one more leaf stands beside A: five nodes, and three
  // levels along A, B, L.
  const std::string tree = nodeText("A", "/a", kLeaf + "," + nodeText("B", "/b", kLeaf)) + "," + kLeaf;
  // The first rows are unusual but good and must show a menu; those with std::nullopt must not.
  // Some pairs mark a border: 255 levels pass and 256 do not, a numeric offset passes and a
  // missing zone does not. 2025 is no leap year, so February 29 does not exist, and 0xC3 needs a
  // continuation byte, which "(" is not.
  const std::vector<HostMistake> mistakes = {
      {"a tree", snapshotText(tree), MenuShape{5, 3}},
      {"a numeric offset", snapshotText(kLeaf, "2025-03-14T10:26:53+01:00"), MenuShape{1, 1}},
      {"255 levels", chainText(255), MenuShape{255, 255}},
      {"roots before generated", R"({"roots":[)" + kLeaf + R"(],"generated":"2025-03-14T09:26:53Z"})",
       MenuShape{1, 1}},
      {"a member that no record names",
       snapshotText(R"({"name":"A","icon":{"size":[16,null]},"path":"/a","children":[]})"), MenuShape{1, 1}},
      {"no roots", snapshotText(""), std::nullopt},
      {"a fractional second", snapshotText(kLeaf, "2025-03-14T09:26:53.250Z"), std::nullopt},
      {"a lower-case t", snapshotText(kLeaf, "2025-03-14t09:26:53Z"), std::nullopt},
      {"a lower-case z", snapshotText(kLeaf, "2025-03-14T09:26:53z"), std::nullopt},
      {"a leap second", snapshotText(kLeaf, "2016-12-31T23:59:60Z"), std::nullopt},
      {"no zone", snapshotText(kLeaf, "2025-03-14T09:26:53"), std::nullopt},
      {"a space for the T", snapshotText(kLeaf, "2025-03-14 09:26:53Z"), std::nullopt},
      {"a day that is not", snapshotText(kLeaf, "2025-02-29T09:26:53Z"), std::nullopt},
      {"a byte order mark", "\xEF\xBB\xBF" + snapshotText(kLeaf), std::nullopt},
      {"a repeated name", snapshotText(R"({"name":"A","name":"B","path":"/a","children":[]})"), std::nullopt},
      {"256 levels", chainText(256), std::nullopt},
      {"a leaf without children", snapshotText(R"({"name":"A","path":"/a"})"), std::nullopt},
      {"children null", snapshotText(R"({"name":"A","path":"/a","children":null})"), std::nullopt},
      {"a number for a name", snapshotText(R"({"name":1,"path":"/a","children":[]})"), std::nullopt},
      {"Name in capitals", snapshotText(R"({"Name":"A","path":"/a","children":[]})"), std::nullopt},
      {"roots an object", R"({"generated":"2025-03-14T09:26:53Z","roots":{}})", std::nullopt},
      {"no generated", R"({"roots":[)" + kLeaf + "]}", std::nullopt},
      {"a trailing comma", snapshotText(kLeaf + ","), std::nullopt},
      {"a comment", "// made by hand\n" + snapshotText(kLeaf), std::nullopt},
      {"a top-level array", std::string("[").append(snapshotText(kLeaf)).append("]"), std::nullopt},
      {"a name that is not UTF-8", snapshotText(nodeText("\xC3(", "/a")), std::nullopt},
      {"a raw line feed in a path", snapshotText(nodeText("A", "/a\nb")), std::nullopt},
      {"empty", "", std::nullopt},
      {"cut off", snapshotText(kLeaf).substr(0, 30), std::nullopt},
  };
  for (const auto& [label, document, menu] : mistakes) {
    writeFile(snapshot, document);
    expectVerdict(menu, label);
  }
}

TEST_F(CheckVerdict, AgreesWhenTheFileCannotBeRead) {
  expectVerdict(std::nullopt, "missing");
  fs::create_directory(snapshot);
  expectVerdict(std::nullopt, "a folder");
  // The folder has to go first, as the link takes the same name.
  fs::remove(snapshot);
  writeFile(exchange + "elsewhere.json", snapshotText(kLeaf));
  fs::create_symlink(exchange + "elsewhere.json", snapshot);
  // For a symbolic link only agreement is required, not a particular outcome.
  expectSameVerdict("a link to a snapshot");
}

// Truncations, replaced, dropped and doubled bytes of good documents.
TEST_F(CheckVerdict, AgreesOnADamagedCorpus) {
  const std::vector<std::string> seeds = {
      *fileContent(SKIFFWISE_SAMPLE_SNAPSHOT),
      snapshotText(nodeText(R"(\u00c9t\u00e9 \"quoted\")", R"(\/\u65e5\u672c)", kLeaf)),
      chainText(255),
  };
  const std::string bytes = std::string("{}[],:\"\\ 0-eEtZ\x01\x7F\xC3\xFF", 18) + '\0';
  // A fixed seed gives the same damage on each run with the same standard library, so a reported
  // mutation number can be found again.
  std::mt19937 random(20261218);
  for (std::size_t s = 0; s < seeds.size(); ++s) {
    for (int i = 0; i < 300; ++i) {
      std::string document = seeds[s];
      // The seeds must not be empty, or size() - 1 would wrap around.
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, document.size() - 1)(random);
      // The four kinds take turns, 75 of each for every seed.
      switch (i % 4) {
        case 0:
          // Keeps the first at bytes, so at least the last one is lost and position 0 leaves an
          // empty document.
          document.resize(at);
          break;
        case 1:
          document[at] = bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(random)];
          break;
        case 2:
          document.erase(at, 1);
          break;
        case 3:
          // Doubles 1 to 7 bytes: position 10 gives 1 + 10 % 7 = 4. Near the end substr simply
          // yields fewer.
          document.insert(at, document.substr(at, 1 + at % 7));
          break;
      }
      // Damage can leave a document valid, for instance inside a name, so no verdict is
      // prescribed.
      expectSameVerdictOn(document, "seed " + std::to_string(s) + ", mutation " + std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace skiffwise
