#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "exchange/Snapshot.h"

namespace skiffwise {
namespace {

using namespace std::chrono;

SnapshotNode node(std::string name, std::string path, std::vector<SnapshotNode> children = {}) {
  return SnapshotNode{std::move(name), std::move(path), std::move(children)};
}

DateTime at(std::string_view text) { return *parseDateTime(text); }

const DateTime kGenerated = at("2025-03-14T09:26:53Z");

// Roots Work (Invoices, Clients (Alpha)) and Photos.
Snapshot workedExample() {
  return Snapshot{
      kGenerated,
      {node("Work", "/Users/me/Work",
            {node("Invoices", "/Users/me/Work/Invoices"),
             node("Clients", "/Users/me/Work/Clients", {node("Alpha", "/Users/me/Work/Clients/Alpha")})}),
       node("Photos", "/Users/me/Photos")}};
}

std::string everyControlCharacter() {
  std::string text;
  for (char c = 0; c < 0x20; ++c) text += c;
  return text;
}

Snapshot deepChain(std::size_t levels) {
  SnapshotNode deepest = node("deepest", "/d");
  for (std::size_t i = 1; i < levels; ++i) deepest = node("level", "/l", {std::move(deepest)});
  return Snapshot{kGenerated, {std::move(deepest)}};
}

struct RoundTrip {
  std::string label;
  Snapshot snapshot;
};

void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.label; }

class WriterRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(WriterRoundTrip, ReadsBackToEqualRecords) {
  const auto written = writeSnapshot(GetParam().snapshot);
  ASSERT_TRUE(written.has_value());
  const auto read = readSnapshot(*written);
  ASSERT_TRUE(std::holds_alternative<Snapshot>(read)) << std::get<Unreadable>(read).description;
  EXPECT_EQ(std::get<Snapshot>(read), GetParam().snapshot);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WriterRoundTrip,
    testing::Values(
        RoundTrip{"no_roots", Snapshot{kGenerated, {}}}, RoundTrip{"worked_example", workedExample()},
        RoundTrip{"quotes_and_escapes",
                  Snapshot{kGenerated, {node("say \"hi\" \\ back/slash", "/a/\"b\"\\c//")}}},
        RoundTrip{"control_characters",
                  Snapshot{kGenerated, {node(everyControlCharacter() + "\x7F", "\t\n")}}},
        RoundTrip{"nul_inside", Snapshot{kGenerated, {node(std::string("a\0b", 3), std::string("\0", 1))}}},
        RoundTrip{"non_ascii", Snapshot{kGenerated,
                                        {node("\xC3\x9C"
                                              "bersicht \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                                              "/Users/me/\xE2\x80\x93/\xF4\x8F\xBF\xBF")}}},
        RoundTrip{"empty_texts_and_same_paths",
                  Snapshot{kGenerated, {node("", ""), node("", ""), node("x", "")}}},
        RoundTrip{"offset_date", Snapshot{at("2025-03-14T10:26:53+01:00"), {}}},
        RoundTrip{"first_writable_date", Snapshot{at("0000-01-01T00:00:00Z"), {}}},
        RoundTrip{"last_writable_date", Snapshot{at("9999-12-31T23:59:59Z"), {}}},
        RoundTrip{"255_levels", deepChain(255)}),
    [](const auto& p) { return p.param.label; });

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(SnapshotWriter, WritesChildrenForEveryNodeAndEmptyForEveryLeaf) {
  const auto written = writeSnapshot(workedExample());
  ASSERT_TRUE(written.has_value());
  EXPECT_EQ(occurrences(*written, R"("children":)"), 5u) << *written;
  EXPECT_EQ(occurrences(*written, R"("children":[])"), 3u) << *written;
  EXPECT_EQ(occurrences(*written, "null"), 0u) << *written;
}

TEST(SnapshotWriter, GivesNoDocumentForATextThatIsNotUtf8) {
  const std::vector<std::pair<std::string, Snapshot>> cases = {
      {"name FF", Snapshot{kGenerated, {node("a\xFFz", "/a")}}},
      {"path surrogate", Snapshot{kGenerated, {node("a", "/\xED\xA0\x80")}}},
      {"deep overlong", Snapshot{kGenerated, {node("a", "/a", {node("b", "/b", {node("\xC0\xAF", "/c")})})}}},
      {"last root truncated", Snapshot{kGenerated, {node("a", "/a"), node("b", "/b\xE2\x82")}}},
      {"beyond U+10FFFF", Snapshot{kGenerated, {node("\xF4\x90\x80\x80", "/a")}}},
  };
  for (const auto& [label, snapshot] : cases) EXPECT_FALSE(writeSnapshot(snapshot).has_value()) << label;
}

TEST(SnapshotWriter, GivesNoDocumentForADateBeyondFourDigitYears) {
  EXPECT_FALSE(writeSnapshot(Snapshot{sys_days{year{10000} / 1 / 1}, {}}).has_value());
  EXPECT_FALSE(writeSnapshot(Snapshot{sys_days{year{-1} / 12 / 31}, {}}).has_value());
}

}  // namespace
}  // namespace skiffwise
