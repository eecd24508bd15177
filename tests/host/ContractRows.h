#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileContent.h"

namespace skiffwise {

// The lines of the host contract that the whole of row matches, each as its
// groups (the line itself first); none when the contract cannot be read,
// which fails the test.
inline std::vector<std::vector<std::string>> contractRows(const std::string& row) {
  const auto contract = fileContent(SKIFFWISE_HOST_CONTRACT);
  EXPECT_TRUE(contract) << SKIFFWISE_HOST_CONTRACT;
  std::vector<std::vector<std::string>> rows;
  const std::regex pattern(row);
  std::istringstream lines(contract.value_or(""));
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, pattern)) continue;
    rows.emplace_back(match.begin(), match.end());
  }
  return rows;
}

// The names that stand in backticks in text, in their order.
inline std::vector<std::string> namesInBackticks(const std::string& text) {
  const std::regex name("`([^`]+)`");
  std::vector<std::string> names;
  for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it)
    names.push_back((*it)[1]);
  return names;
}

}  // namespace skiffwise
