/*
 * Checks that snapshots built in memory survive a trip through writeSnapshot and readSnapshot as
 * equal records, and that the writer yields no document for malformed UTF-8 or for years just
 * outside 0 to 9999. Small helpers assemble the snapshots with SnapshotBuilder; a parameterized
 * suite runs them through the round trip, while plain tests inspect the written text or the empty
 * result.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "exchange/Snapshot.h"
#include "exchange/SnapshotBuilder.h"
#include "tests/support/SnapshotPrinting.h"

namespace skiffwise {
namespace {

using namespace std::chrono;

// The text must parse, because the result is dereferenced without a check.
DateTime at(std::string_view text) { return *parseDateTime(text); }

const DateTime kGenerated = at("2025-03-14T09:26:53Z");

SnapshotBuilder records(DateTime generated = kGenerated) { return SnapshotBuilder(generated); }

// Roots Work (Invoices, Clients (Alpha)) and Photos.
Snapshot workedExample() {
  // The two close() calls end Clients and then Work, which makes Photos a second root.
  return records()
      .open("Work", "/Users/me/Work")
      .leaf("Invoices", "/Users/me/Work/Invoices")
      .open("Clients", "/Users/me/Work/Clients")
      .leaf("Alpha", "/Users/me/Work/Clients/Alpha")
      .close()
      .close()
      .leaf("Photos", "/Users/me/Photos")
      .build();
}

std::string everyControlCharacter() {
  std::string text;
  // Appending one char at a time keeps the leading NUL, giving 32 characters from 0x00 to 0x1F.
  for (char c = 0; c < 0x20; ++c) text += c;
  return text;
}

Snapshot deepChain(std::size_t levels) {
  SnapshotBuilder chained = records();
  // Starting at 1 leaves room for the leaf: 255 levels means 254 opened nodes plus "deepest".
  for (std::size_t i = 1; i < levels; ++i) chained.open("level", "/l");
  return chained.leaf("deepest", "/d").build();
}

struct RoundTrip {
  // Becomes part of the test name, so it must be unique in the table and use only letters, digits
  // and underscores.
  std::string label;
  // Parameters are copied, snapshots are not.
  std::function<Snapshot()> snapshot;
};

void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.label; }

class WriterRoundTrip : public testing::TestWithParam<RoundTrip> {};

TEST_P(WriterRoundTrip, ReadsBackToEqualRecords) {
  const Snapshot snapshot = GetParam().snapshot();
  const auto written = writeSnapshot(snapshot);
  ASSERT_TRUE(written.has_value());
  const auto read = readSnapshot(*written);
  // The refusal is fetched only when the assertion fails; on success std::get would throw, since
  // the variant then holds a Snapshot.
  ASSERT_TRUE(std::holds_alternative<Snapshot>(read)) << std::get<SnapshotRefusal>(read).description();
  EXPECT_EQ(std::get<Snapshot>(read), snapshot);
}

Snapshot one(std::string_view name, std::string_view path) { return records().leaf(name, path).build(); }

INSTANTIATE_TEST_SUITE_P(
    Table, WriterRoundTrip,
    testing::Values(
        RoundTrip{"no_roots", [] { return records().build(); }}, RoundTrip{"worked_example", workedExample},
        RoundTrip{"quotes_and_escapes", [] { return one("say \"hi\" \\ back/slash", "/a/\"b\"\\c//"); }},
        RoundTrip{"control_characters", [] { return one(everyControlCharacter() + "\x7F", "\t\n"); }},
        RoundTrip{"nul_inside", [] { return one(std::string("a\0b", 3), std::string("\0", 1)); }},
        RoundTrip{"non_ascii",
                  [] {
                    // The literal is split after \x9C because a hex escape would otherwise swallow
                    // the following "be" as more digits. The path ends in U+10FFFF, the highest
                    // code point.
                    return one(
                        "\xC3\x9C"
                        "bersicht \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
                        "/Users/me/\xE2\x80\x93/\xF4\x8F\xBF\xBF");
                  }},
        RoundTrip{"empty_texts_and_same_paths",
                  [] { return records().leaf("", "").leaf("", "").leaf("x", "").build(); }},
        RoundTrip{"offset_date", [] { return records(at("2025-03-14T10:26:53+01:00")).build(); }},
        RoundTrip{"first_writable_date", [] { return records(at("0000-01-01T00:00:00Z")).build(); }},
        RoundTrip{"last_writable_date", [] { return records(at("9999-12-31T23:59:59Z")).build(); }},
        RoundTrip{"255_levels", [] { return deepChain(255); }}),
    [](const auto& p) { return p.param.label; });

std::size_t occurrences(const std::string& text, std::string_view part) {
  std::size_t count = 0;
  // Stepping by the length of part counts matches without overlap; an empty part would never
  // advance.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

TEST(SnapshotWriter, WritesChildrenForEveryNodeAndEmptyForEveryLeaf) {
  const auto written = writeSnapshot(workedExample());
  ASSERT_TRUE(written.has_value());
  // The five nodes include three leaves, Invoices, Alpha and Photos, whose empty arrays are
  // counted here and again below.
  EXPECT_EQ(occurrences(*written, R"("children":)"), 5u) << *written;
  EXPECT_EQ(occurrences(*written, R"("children":[])"), 3u) << *written;
  EXPECT_EQ(occurrences(*written, "null"), 0u) << *written;
}

TEST(SnapshotWriter, GivesNoDocumentForATextThatIsNotUtf8) {
  // Bad bytes sit in names, paths, a nested leaf and the last root, so checking only the first
  // text would not pass. ED A0 80 encodes a surrogate, C0 AF is an overlong slash, and E2 82 lacks
  // its third byte.
  const std::vector<std::pair<std::string, Snapshot>> cases = [] {
    std::vector<std::pair<std::string, Snapshot>> made;
    made.emplace_back("name FF", one("a\xFFz", "/a"));
    made.emplace_back("path surrogate", one("a", "/\xED\xA0\x80"));
    made.emplace_back("deep overlong",
                      records().open("a", "/a").open("b", "/b").leaf("\xC0\xAF", "/c").build());
    made.emplace_back("last root truncated", records().leaf("a", "/a").leaf("b", "/b\xE2\x82").build());
    made.emplace_back("beyond U+10FFFF", one("\xF4\x90\x80\x80", "/a"));
    return made;
  }();
  for (const auto& [label, snapshot] : cases) EXPECT_FALSE(writeSnapshot(snapshot).has_value()) << label;
}

TEST(SnapshotWriter, GivesNoDocumentForADateBeyondFourDigitYears) {
  // These are the days directly outside the first and last writable dates in the round-trip table.
  EXPECT_FALSE(writeSnapshot(records(sys_days{year{10000} / 1 / 1}).build()).has_value());
  EXPECT_FALSE(writeSnapshot(records(sys_days{year{-1} / 12 / 31}).build()).has_value());
}

}  // namespace
}  // namespace skiffwise
