#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "exchange/ExchangeDirectory.h"
#include "exchange/MoveRequest.h"
#include "extension/FinderSyncExtension.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/standin/StandInPlatform.h"
#include "tests/TemporaryDirectory.h"
#include "tests/support/FileContent.h"

namespace skiffwise {

// The real extension object on the stand-in platform, with a temporary home
// directory that the user database gives.
class ExtensionFixture : public testing::Test {
 protected:
  ExtensionFixture() {
    platform.userDatabase = StandInPlatform::UserDatabase::entryWithHome;
    platform.userDatabaseHome = home.path().string();
    // Nothing lies under this path, so an extension that used the process's home instead of the
    // user database's would find no snapshot.
    platform.processHome = "/nonexistent/container";
    platform.selection = std::vector{FileURL::fromPath("/Users/me/a.txt", false)};
  }

  std::filesystem::path exchangeDirectory() const { return exchangeDirectoryPath(platform.userDatabaseHome); }
  std::filesystem::path requestsFolder() const { return exchangeDirectory() / "Requests"; }

  void publishSnapshot(const std::string& document) {
    std::filesystem::create_directories(exchangeDirectory());
    // Replaces an earlier snapshot, and the temporary stream is closed before the function
    // returns.
    std::ofstream(exchangeDirectory() / "menu-snapshot.json", std::ios::binary) << document;
  }

  // The item of the returned menu's only entry: the destination menu.
  static const StandInMenu& destinationMenu(const std::unique_ptr<Menu>& returned) {
    const auto& menu = static_cast<const StandInMenu&>(*returned);
    // The reference points into the returned menu, which must not be null and must outlive its
    // use.
    return *menu.items.at(0)->submenu;
  }

  void choose(std::int64_t tag) {
    // Only the tag matters to a choice, so a bare item stands for the one clicked.
    const auto sender = platform.makeItem("", Action::none, "");
    sender->setTag(tag);
    extension.destinationChosen(*sender);
  }

  std::vector<std::filesystem::path> requestFiles() const {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    // With the error argument a missing folder gives an empty list and no exception. The order of
    // the entries is unspecified.
    for (const auto& entry : std::filesystem::directory_iterator(requestsFolder(), error)) {
      files.push_back(entry.path());
    }
    return files;
  }

  static MoveRequest readRequest(const std::filesystem::path& file) {
    const auto bytes = fileContent(file.string());
    EXPECT_TRUE(bytes) << file;
    auto read = readMoveRequest(bytes.value_or(""));
    EXPECT_TRUE(std::holds_alternative<MoveRequest>(read)) << bytes.value_or("<unreadable>");
    // Throws if the file held no valid request, after the failure above has been recorded.
    return std::get<MoveRequest>(std::move(read));
  }

  // The destination table as choices see it: the path each tag hands off,
  // up to the first tag that has none.
  std::vector<std::string> destinationTable() {
    std::vector<std::string> table;
    for (std::int64_t tag = 0;; ++tag) {
      // Leaves the folder empty, so that the one file found after the choice belongs to this tag.
      // Earlier requests of the test are lost.
      for (const auto& file : requestFiles()) std::filesystem::remove(file);
      const std::size_t linesBefore = platform.logLines.size();
      choose(tag);
      // A table of five paths writes a request for each of the tags 0 to 4 and logs at tag 5. Any
      // other log line would end the loop too, so the selection must not be empty and writes must
      // work.
      if (platform.logLines.size() > linesBefore) break;
      const auto files = requestFiles();
      EXPECT_EQ(files.size(), 1u);
      if (files.size() != 1) break;
      table.push_back(readRequest(files[0]).dest);
    }
    // Expects this line alone, so the log must be empty when the function is called.
    EXPECT_EQ(platform.logLines, std::vector<std::string>{"SkiffwiseSync: no destination for tag " +
                                                          std::to_string(table.size())});
    platform.logLines.clear();
    return table;
  }

  TemporaryDirectory home;
  StandInPlatform platform;
  PosixFileSystem fileSystem;
  // Declared last because it is built from the members above, which must exist before it and
  // outlive it.
  SkiffwiseSyncExtension extension{platform, fileSystem, fileSystem};
};

// {"name":..,"path":..,"children":[..]} for building snapshot documents.
inline std::string node(const std::string& name, const std::string& path,
                        const std::vector<std::string>& children = {}) {
  // Name and path go in unescaped: the caller must pass valid JSON string content.
  std::string text = "{\"name\":\"" + name + "\",\"path\":\"" + path + "\",\"children\":[";
  for (std::size_t i = 0; i < children.size(); ++i) text += (i ? "," : "") + children[i];
  return text + "]}";
}

inline std::string snapshotWith(const std::vector<std::string>& roots) {
  std::string text = "{\"generated\":\"2025-03-14T09:26:53Z\",\"roots\":[";
  for (std::size_t i = 0; i < roots.size(); ++i) text += (i ? "," : "") + roots[i];
  return text + "]}";
}

}  // namespace skiffwise
