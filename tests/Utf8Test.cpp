#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "exchange/Utf8.h"

namespace skiffwise {
namespace {

// Long enough for every place in the check's widest stretch of ASCII.
constexpr std::size_t kText = 200;

// ASCII around piece, which starts at at.
std::string placed(const std::string& piece, std::size_t at) {
  std::string text(kText, 'a');
  return text.replace(at, piece.size(), piece);
}

TEST(Utf8, WellFormedCharactersPassAtEveryPlace) {
  const std::string characters[] = {"\xC2\x80",     "\xDF\xBF",     "\xE0\xA0\x80",     "\xED\x9F\xBF",
                                    "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"};
  for (const std::string& character : characters) {
    for (std::size_t at = 0; at + character.size() <= kText; ++at) {
      EXPECT_EQ(firstInvalidUtf8(placed(character, at)), kText) << at;
    }
  }
}

// Each fault at every place among ASCII, the text ending in it or going on
// in ASCII: where the ill-formed sequence starts.
TEST(Utf8, IllFormedSequencesAreFoundWhereTheyStartAtEveryPlace) {
  const struct {
    const char* label;
    std::string bytes;
    std::size_t start;
  } faults[] = {
      {"cut off after two of three", "\xE2\x82", 0},
      {"cut off after one of two", "\xC3", 0},
      {"cut off after three of four", "\xF0\x9F\x98", 0},
      {"split by one ASCII byte",
       "\xC3"
       "a\xA9",
       0},
      {"three split by one ASCII byte",
       "\xE2\x82"
       "a\xAC",
       0},
      {"lone continuation", "\x80", 0},
      {"continuation after a whole character", "\xC3\xA9\xA9", 2},
      {"overlong two", "\xC1\xBF", 0},
      {"overlong three", "\xE0\x9F\xBF", 0},
      {"overlong four", "\xF0\x8F\xBF\xBF", 0},
      {"surrogate", "\xED\xA0\x80", 0},
      {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"F5 lead", "\xF5\x80\x80\x80", 0},
      {"FF", "\xFF", 0},
      {"lead after a lead", "\xE2\xC3\xA9", 0},
  };
  for (const auto& fault : faults) {
    for (std::size_t at = 0; at + fault.bytes.size() <= kText; ++at) {
      EXPECT_EQ(firstInvalidUtf8(placed(fault.bytes, at)), at + fault.start) << fault.label << " at " << at;
      const std::string ending = std::string(at, 'a') + fault.bytes;
      EXPECT_EQ(firstInvalidUtf8(ending), at + fault.start) << fault.label << " ending at " << at;
    }
  }
}

}  // namespace
}  // namespace skiffwise
