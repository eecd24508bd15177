#include <gtest/gtest.h>
#if defined(SKIFFWISE_SIMDJSON_REFERENCE)
#include <simdjson.h>
#endif

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "exchange/Snapshot.h"
#include "fuzz/oracle/OracleSnapshot.h"

namespace skiffwise {
namespace {

// Both readers read the document to the same records, or both refuse it.
testing::AssertionResult agree(std::string_view document) {
  const auto read = readSnapshot(document);
  const auto expected = oracle::readSnapshot(document);
  const auto* snapshot = std::get_if<Snapshot>(&read);
  if (snapshot == nullptr && !expected) return testing::AssertionSuccess();
  if (snapshot == nullptr) {
    return testing::AssertionFailure()
           << "refused what the oracle reads: " << std::get<SnapshotRefusal>(read).description();
  }
  if (!expected) return testing::AssertionFailure() << "read what the oracle refuses";
  if (snapshot->generated() != expected->generated) return testing::AssertionFailure() << "the dates differ";
  if (!oracle::sameTree(snapshot->roots(), expected->roots)) {
    return testing::AssertionFailure() << "the trees differ";
  }
  return testing::AssertionSuccess();
}

#if defined(SKIFFWISE_SIMDJSON_REFERENCE)
// The oracle reads strings through the same scanner; simdjson, written
// apart, judges the JSON text and decodes the strings on its own.
bool sameNodes(simdjson::dom::array expected, const SnapshotNodes& read) {
  if (expected.size() != read.size()) return false;
  auto at = read.begin();
  for (const simdjson::dom::element node : expected) {
    std::string_view name;
    std::string_view path;
    simdjson::dom::array children;
    if (node["name"].get(name) != simdjson::SUCCESS || node["path"].get(path) != simdjson::SUCCESS ||
        node["children"].get(children) != simdjson::SUCCESS) {
      return false;
    }
    const SnapshotNode ours = *at;
    if (name != ours.name || path != ours.path || !sameNodes(children, ours.children)) return false;
    ++at;
  }
  return true;
}

// What the reader reads simdjson takes as JSON, to the same texts; what
// simdjson refuses the reader refuses. The rules of a snapshot beyond JSON
// are the oracle's to judge.
testing::AssertionResult agreesWithSimdjson(const std::string& document) {
  static simdjson::dom::parser parser;
  simdjson::dom::element root;
  const bool json = parser.parse(document).get(root) == simdjson::SUCCESS;
  const auto read = readSnapshot(document);
  const auto* snapshot = std::get_if<Snapshot>(&read);
  if (snapshot == nullptr) return testing::AssertionSuccess();
  if (!json) return testing::AssertionFailure() << "read what simdjson refuses";
  std::string_view generated;
  simdjson::dom::array roots;
  if (root["generated"].get(generated) != simdjson::SUCCESS || generated != snapshot->generatedText()) {
    return testing::AssertionFailure() << "the text of generated differs";
  }
  if (root["roots"].get(roots) != simdjson::SUCCESS || !sameNodes(roots, snapshot->roots())) {
    return testing::AssertionFailure() << "the texts differ from simdjson's";
  }
  return testing::AssertionSuccess();
}
#endif

// The pieces one after another: a literal added to a temporary string
// draws a false overlap warning from g++ 12 at -O3.
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) out += piece;
  return out;
}

// Snapshot-like documents from a fixed seed: texts of escapes, UTF-8 and
// runs of ASCII that fall at every place of a word, members in any order,
// unknown members of every type, white space between tokens.
class Documents {
 public:
  explicit Documents(unsigned seed) : random_(seed) {}

  std::string next() {
    std::string out = "{";
    std::vector<std::string> members = {
        joined({R"("generated")", space(), ":", space(), date()}),
        joined({R"("roots")", space(), ":", space(), nodes(0)}),
    };
    addUnknown(members);
    shuffleInto(out, members);
    return out + "}";
  }

  // The document with one fault: cut short, a byte replaced or dropped.
  std::string damaged(std::string document) {
    static constexpr std::string_view kBytes = "\"\\{}[],:0a \x80\xC3\x01";
    const std::size_t at = below(document.size());
    switch (below(3)) {
      case 0:
        document.resize(at);
        break;
      case 1:
        document[at] = kBytes[below(kBytes.size())];
        break;
      default:
        document.erase(at, 1);
        break;
    }
    return document;
  }

 private:
  std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
  bool oneIn(std::size_t n) { return below(n) == 0; }

  std::string space() {
    static constexpr std::string_view kSpaces[] = {"", "", "", " ", "\n", "\t", "\r\n  "};
    return std::string(kSpaces[below(std::size(kSpaces))]);
  }

  std::string date() {
    static constexpr std::string_view kDates[] = {"2025-03-14T09:26:53Z", "2025-03-14T10:26:53+01:00",
                                                  "2025\\u002d03-14T09:26:53Z", "1999-12-31T23:59:60Z"};
    return joined({"\"", kDates[below(std::size(kDates))], "\""});
  }

  std::string text() {
    static constexpr std::string_view kPieces[] = {"a",
                                                   "Work",
                                                   "/Volumes/Archive",
                                                   " ",
                                                   "\\/",
                                                   "\\n",
                                                   "\\\"",
                                                   "\\\\",
                                                   "\\t",
                                                   "\\u00e9",
                                                   "\\u20AC",
                                                   "\\uD83D\\uDE00",
                                                   "\xC3\xA9",
                                                   "\xE6\x97\xA5",
                                                   "\xF0\x9F\x98\x80",
                                                   "abcdefghijklmno",
                                                   "\\b\\f\\r"};
    // Now and then a fault of its own, so that refusals come from inside strings.
    static constexpr std::string_view kFaults[] = {"\xC3", "\\x", "\\uD800", "\x01", "\xED\xA0\x80", "\\u12"};
    std::string out = "\"";
    for (std::size_t n = below(8); n > 0; --n) out += kPieces[below(std::size(kPieces))];
    if (oneIn(40)) out.insert(1 + below(out.size()), kFaults[below(std::size(kFaults))]);
    return out + "\"";
  }

  std::string value(std::size_t depth) {
    switch (below(depth > 2 ? 5 : 7)) {
      case 0:
        return text();
      case 1:
        return "-12.5e3";
      case 2:
        return "true";
      case 3:
        return "null";
      case 4:
        return "0";
      case 5:
        return joined({"[", value(depth + 1), ",", space(), value(depth + 1), "]"});
      default:
        return joined({R"({"name":)", value(depth + 1), "}"});
    }
  }

  void addUnknown(std::vector<std::string>& members) {
    static constexpr std::string_view kNames[] = {"x",     "Name",      "children\\u0041",
                                                  "roots", "generated", "na\\u006de"};
    if (oneIn(3)) members.push_back(joined({"\"", kNames[below(std::size(kNames))], "\":", value(0)}));
  }

  std::string nodes(std::size_t depth) {
    std::string out = "[";
    const std::size_t count = depth > 3 ? 0 : below(4);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) {
        out += ',';
        out += space();
      }
      std::vector<std::string> members = {joined({R"("name":)", text()}),
                                          joined({R"("path":)", space(), text()}),
                                          joined({R"("children":)", nodes(depth + 1)})};
      addUnknown(members);
      if (oneIn(50)) members.pop_back();
      out += "{";
      shuffleInto(out, members);
      out += "}";
    }
    return out + "]";
  }

  void shuffleInto(std::string& out, std::vector<std::string>& members) {
    std::shuffle(members.begin(), members.end(), random_);
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) out += ',';
      out += space();
      out += members[i];
    }
  }

  std::mt19937 random_;
};

TEST(SnapshotDifferential, AGeneratedCorpusReadsAsTheOracleAndSimdjsonReadIt) {
  Documents documents(17);
  std::size_t read = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string document = documents.next();
    EXPECT_TRUE(agree(document)) << document;
#if defined(SKIFFWISE_SIMDJSON_REFERENCE)
    EXPECT_TRUE(agreesWithSimdjson(document)) << document;
#endif
    if (std::holds_alternative<Snapshot>(readSnapshot(document))) ++read;
    for (int j = 0; j < 3; ++j) {
      const std::string damaged = documents.damaged(document);
      EXPECT_TRUE(agree(damaged)) << damaged;
#if defined(SKIFFWISE_SIMDJSON_REFERENCE)
      EXPECT_TRUE(agreesWithSimdjson(damaged)) << damaged;
#endif
    }
  }
  // The corpus is of use only while a good part of it reads.
  EXPECT_GT(read, 100u);
}

// The fuzzers' seeds, read here on whichever scan this build has.
TEST(SnapshotDifferential, TheFuzzSeedsReadAsTheOracleReadsThem) {
  std::size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SKIFFWISE_FUZZ_SEEDS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string document{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(agree(document)) << entry.path();
    ++seeds;
  }
  EXPECT_GT(seeds, 10u);
}

}  // namespace
}  // namespace skiffwise
