// The host contract's table of escapes is what take prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "exchange/JsonText.h"
#include "tests/host/ContractRows.h"
#include "tests/host/FileTimes.h"
#include "tests/host/HostTool.h"

namespace skiffwise {
namespace {

using ContractTakeLines = HostTool;

// The contract's rows of one character each: the code point and how it is written.
std::map<char32_t, std::string> escapesOfTheContract() {
  std::map<char32_t, std::string> escapes;
  for (const auto& row : contractRows(R"(^\| U\+([0-9A-F]{4})(?: `.+`)? \| `(.+)` \|$)")) {
    escapes[static_cast<char32_t>(std::stoul(row[1], nullptr, 16))] = row[2];
  }
  return escapes;
}

std::string utf8Of(char32_t c) {
  std::string text(4, '\0');
  text.resize(json::putUtf8(text.data(), c));
  return text;
}

// c as a JSON escape that a reader must decode: "\u00e9", or a surrogate pair.
std::string escapedInFull(char32_t c) {
  char text[16];
  if (c < 0x10000) {
    std::snprintf(text, sizeof text, "\\u%04X", static_cast<unsigned>(c));
  } else {
    const char32_t offset = c - 0x10000;
    std::snprintf(text, sizeof text, "\\u%04X\\u%04X", static_cast<unsigned>(0xD800 + (offset >> 10)),
                  static_cast<unsigned>(0xDC00 + (offset & 0x3FF)));
  }
  return text;
}

// Each character reaches take escaped in full, member names too, and take
// writes it as the table says: a row's escape, "\u00xx" for the other
// controls, and every other character as its own bytes.
TEST_F(ContractTakeLines, EachCharacterIsPrintedAsTheContractSays) {
  const auto escapes = escapesOfTheContract();
  ASSERT_EQ(escapes.size(), 8u);
  std::vector<char32_t> characters;
  for (char32_t c = 0; c < 0x20; ++c) characters.push_back(c);
  for (const char32_t c : {U'"', U'\\', U'/', U'a', U'\x7f', U'é', U'\u2028', U'\u2029', U'\U0001F600'})
    characters.push_back(c);

  std::string request = R"({"o\u0070":"ask","d\u0065st":"\/d","s\u006furces":[)";
  std::string expected =
      R"({"file":"0D6B1A52-3C4E-4F5A-9B8C-7D6E5F4A3B2C.json","op":"ask","dest":"\/d","sources":[)";
  for (const char32_t c : characters) {
    if (c != characters.front()) {
      request += ',';
      expected += ',';
    }
    request += "\"x" + escapedInFull(c) + "\"";
    std::string written = utf8Of(c);
    if (const auto escape = escapes.find(c); escape != escapes.end()) {
      written = escape->second;
    } else if (c < 0x20) {
      char text[8];
      std::snprintf(text, sizeof text, "\\u%04x", static_cast<unsigned>(c));
      written = text;
    }
    expected += "\"x" + written + "\"";
  }
  std::filesystem::create_directories(requests);
  writeFile(pathIn(requests, "0D6B1A52-3C4E-4F5A-9B8C-7D6E5F4A3B2C.json"), request + "]}");

  const auto result = run(homeArgs({"take"}));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, expected + "]}\n");
}

}  // namespace
}  // namespace skiffwise
