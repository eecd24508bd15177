/*
 * Feeds JSON texts to readSnapshot and checks that it returns either exactly the expected records
 * or a refusal with the expected wording. Small builders at the top splice raw JSON fragments into
 * documents, so that a case can hold malformed text as easily as valid text, while SnapshotBuilder
 * makes the records to compare with. Two tables of cases drive the parameterized tests, which also
 * hold the oracle's verdict against the reader's. The two lists of string bodies feed those tables
 * and are used again by the tests that shift a string byte by byte through a document. The last
 * tests cover the end of the buffer, long names, the size limit, the kept date text and the
 * reported positions.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "exchange/FileSizeBounds.h"
#include "exchange/Snapshot.h"
#include "exchange/SnapshotBuilder.h"
#include "fuzz/oracle/OracleSnapshot.h"
#include "tests/support/SnapshotPrinting.h"

namespace skiffwise {
namespace {

// Documents and expected records share this one date, so a comparison can fail only over what the
// case itself changes. It must stay a date that parseDateTime accepts, because records()
// dereferences the result at once. Its length of 20 bytes also enters the column numbers written
// out in DescriptionPointsAtWhereReadingStopped.
constexpr std::string_view kDate = "2025-03-14T09:26:53Z";

// ---- records

// Parameters are copied, snapshots are not: the cases share theirs.
using Expected = std::shared_ptr<const Snapshot>;

SnapshotBuilder records() { return SnapshotBuilder(*parseDateTime(kDate)); }

// Takes a builder whose nodes may still be open: kTree opens A and never closes it, and
// chainSnapshot closes none of its levels, yet both stand for complete trees.
Expected expect(SnapshotBuilder& built) { return std::make_shared<const Snapshot>(built.build()); }
// Serves temporaries such as records(). Inside the function the named parameter is an lvalue, so
// the call goes to the overload above and not back to this one.
Expected expect(SnapshotBuilder&& built) { return expect(built); }

// ---- JSON texts; values are given as raw JSON

using Members = std::vector<std::pair<std::string, std::string>>;

// Adds the quotes and nothing else. Escapes, control characters and ill-formed bytes pass through
// as given, which the invalid cases depend on; a caller that wants a quote inside the string must
// escape it itself.
std::string jsonText(std::string_view raw) { return "\"" + std::string(raw) + "\""; }

// Keeps the order of the members and any duplicates, and checks neither names nor values, so it
// can also write objects that the reader has to refuse.
std::string object(const Members& members) {
  std::string out = "{";
  for (const auto& [name, value] : members) {
    // Only the opening brace is there before the first member, so a length above one means that a
    // member came before and a comma is due.
    if (out.size() > 1) out += ',';
    out += jsonText(name) + ":" + value;
  }
  return out + "}";
}

// Values go in unchecked. A value that brings its own comma, as in the case of the trailing comma
// in roots, gives [{...},] and so a malformed array.
std::string array(const std::vector<std::string>& values) {
  std::string out = "[";
  for (const auto& value : values) {
    if (out.size() > 1) out += ',';
    out += value;
  }
  return out + "]";
}

// The name and path are bodies of JSON strings and get their quotes here, while children is a
// whole JSON value, so passing "x" without quotes of its own there would give invalid JSON.
Members nodeMembers(std::string_view name, std::string_view path, std::string children = "[]") {
  return {{"name", jsonText(name)}, {"path", jsonText(path)}, {"children", std::move(children)}};
}

// Works on its own copy and replaces the first member of that name where it stands, so the order
// is kept. A name that is not there is appended instead: with(nodeMembers("", "/p"), "x", "1")
// puts x after children, which is how a skipped member gets into a node.
Members with(Members members, const std::string& name, std::string value) {
  for (auto& member : members) {
    if (member.first == name) {
      member.second = std::move(value);
      return members;
    }
  }
  members.emplace_back(name, std::move(value));
  return members;
}

// Removes the member from a copy; a name that does not occur leaves the members as they were.
Members without(Members members, const std::string& name) {
  std::erase_if(members, [&](const auto& member) { return member.first == name; });
  return members;
}

Members documentMembers(std::string roots) {
  return {{"generated", jsonText(kDate)}, {"roots", std::move(roots)}};
}

std::string document(const std::vector<std::string>& roots) { return object(documentMembers(array(roots))); }

// Root A (/a) with one leaf child B (/b); each extra is spliced in as the
// first members of the document, of A and of B.
std::string tree(std::string_view top = "", std::string_view root = "", std::string_view child = "") {
  // Each extra has to end with its own comma, since a known member follows directly. With
  // extra("1") as root, A begins {"x":1,"name":"A", and with an empty argument nothing is added.
  return "{" + std::string(top) + R"("generated":")" + std::string(kDate) + R"(","roots":[{)" +
         std::string(root) + R"("name":"A","path":"/a","children":[{)" + std::string(child) +
         R"("name":"B","path":"/b","children":[]}]}]})";
}

// Shared by the many cases whose additions the reader has to skip: whatever a case puts between
// the members, the records must still equal this tree.
const Expected kTree = expect(records().open("A", "/a").leaf("B", "/b"));

// The trailing comma makes the result fit in front of another member, as tree() and chain() need
// it.
std::string extra(std::string_view value) { return R"("x":)" + std::string(value) + ","; }

// Root A whose child is the given node object.
std::string withChild(const std::string& child) {
  return document({object(nodeMembers("A", "/a", array({child})))});
}

// One leaf whose "name" member has the given raw JSON string body.
std::string withName(std::string_view body) {
  // The node starts with an empty name that is replaced in place, so the string under test comes
  // first in the node, with the path /p that the expected records use.
  return document({object(with(nodeMembers("", "/p"), "name", jsonText(body)))});
}

// levels nodes, each the only child of the one above; the deepest starts
// with deepestExtra.
std::string chain(std::size_t levels, std::string_view deepestExtra = "") {
  // Expects at least one level, since the deepest node is written in any case. The nesting is one
  // object for the document, one array for roots and two containers per level, so 255 levels reach
  // 2 + 2 * 255 = 512 containers and 256 levels reach 514. This is why the tables place the limit
  // between those two.
  std::string out = R"({"generated":")" + std::string(kDate) + R"(","roots":[)";
  for (std::size_t i = 1; i < levels; ++i) out += R"({"name":"d","path":"/d","children":[)";
  out += "{" + std::string(deepestExtra) + R"("name":"d","path":"/d","children":[]})";
  for (std::size_t i = 1; i < levels; ++i) out += "]}";
  return out + "]}";
}

// Opens one node inside the other and closes none, which gives the same shape as chain(): each
// node is the only child of the one above.
Expected chainSnapshot(std::size_t levels) {
  SnapshotBuilder chained = records();
  for (std::size_t i = 0; i < levels; ++i) chained.open("d", "/d");
  return expect(chained);
}

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// GoogleTest takes only letters, digits and underscores in a parameter's name and wants the names
// in a suite to differ. Labels must therefore stay distinct after the replacement, as "number 01"
// and "number -01" do by becoming number_01 and number__01. The cast matters because isalnum is
// undefined for negative values, which a plain char can have.
std::string testName(std::string label) {
  for (char& c : label) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return label;
}

// String bodies as JSON text, and the text that each stands for.
std::vector<std::pair<std::string, std::string>> validStrings() {
  // The text with a zero byte is built with an explicit length, because a plain literal would end
  // at that byte. Some literals are split after a hex escape, because a following letter such as b
  // would otherwise count as another hex digit. Raw bytes past U+007F appear the same on both
  // sides: only escapes change in decoding.
  return {
      {R"(a b/c)", "a b/c"},
      {R"(\"\\\/\b\f\n\r\t)", "\"\\/\b\f\n\r\t"},
      {R"(\u0041\u00e9\u20AC\u00E9)", "A\xC3\xA9\xE2\x82\xAC\xC3\xA9"},
      {R"(\uD83D\uDE00 \ud83d\ude00)", "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80"},
      {R"(\uDBFF\uDFFF)", "\xF4\x8F\xBF\xBF"},
      {R"(a\u0000b)", std::string("a\0b", 3)},
      {"\xC3\x9C"
       "bersicht \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF",
       "\xC3\x9C"
       "bersicht \xE2\x80\x93 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF"},
      {"\x7F", "\x7F"},
      // The first and last character of each length, and those beside the surrogates.
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
      {R"(  padded  )", "  padded  "},
      // Escapes close together, with characters past U+007F between them.
      {"\\/a\\/\xC3\xA9\\/\xE6\x97\xA5\\/\\/b", "/a/\xC3\xA9/\xE6\x97\xA5//b"},
  };
}

// String bodies that are not valid JSON text, with the reason they are refused.
struct InvalidString {
  // Becomes part of a test name and of the failure messages, so it must be unique in the list.
  std::string label;
  // Raw text to go between the quotes, faulty as it is.
  std::string body;
  // The refusal's description after its position, compared word for word.
  std::string reason;
};

std::vector<InvalidString> invalidStrings() {
  return {
      {"lone high surrogate", R"(\uD800)", "lone high surrogate escape"},
      {"lone low surrogate", R"(\uDC00)", "lone low surrogate escape"},
      {"high surrogate then letter", R"(\uD800x)", "lone high surrogate escape"},
      {"high surrogate then other escape", R"(\uD800\u0041)", "lone high surrogate escape"},
      {"high surrogate then short escape", R"(\uD800\n)", "lone high surrogate escape"},
      {"two high surrogates", R"(\uD83D\uD83D)", "lone high surrogate escape"},
      {"reversed pair", R"(\uDE00\uD83D)", "lone low surrogate escape"},
      {"overlong slash", "\xC0\xAF", "invalid UTF-8"},
      {"overlong three bytes", "\xE0\x80\xAF", "invalid UTF-8"},
      {"overlong four bytes", "\xF0\x80\x80\xAF", "invalid UTF-8"},
      {"surrogate bytes", "\xED\xA0\x80", "invalid UTF-8"},
      {"truncated sequence", "\xE2\x82", "invalid UTF-8"},
      {"beyond U 10FFFF", "\xF4\x90\x80\x80", "invalid UTF-8"},
      {"F5 lead byte", "\xF5\x80\x80\x80", "invalid UTF-8"},
      {"FF byte", "\xFF", "invalid UTF-8"},
      {"lone continuation byte", "\x80", "invalid UTF-8"},
      {"invalid escape", R"(\x41)", "invalid escape"},
      {"escaped single quote", R"(\')", "invalid escape"},
      {"upper case u escape", R"(\U0041)", "invalid escape"},
      {"short u escape", R"(\u12)", "invalid \\u escape"},
      {"non hex u escape", R"(\u12G4)", "invalid \\u escape"},
      {"raw tab", "\t", "unescaped control character in a string"},
      {"raw line feed", "\n", "unescaped control character in a string"},
      {"raw NUL", std::string(1, '\0'), "unescaped control character in a string"},
      {"raw unit separator", "\x1F", "unescaped control character in a string"},
      // Faults are told in the order of the text.
      {"ill-formed UTF-8 before an invalid escape", "\xFF\\x", "invalid UTF-8"},
      {"sequence cut by a control", "\xC3\t", "invalid UTF-8"},
      {"invalid escape before ill-formed UTF-8", "\\x\xFF", "invalid escape"},
      // Ill-formed UTF-8 between escapes close together.
      {"truncated sequence between escapes", "\\/a\\/\xE2\x82\\/b", "invalid UTF-8"},
      {"lone continuation between escapes", "\\/\x80\\/", "invalid UTF-8"},
      {"escape cutting a sequence", "\\/\xC3\\/\xA9", "invalid UTF-8"},
      // A word of ASCII between a lead byte and its continuation.
      {"sequence split by ASCII", "\xC3" + std::string(16, 'a') + "\xA9", "invalid UTF-8"},
      // One ASCII byte inside a character, at each place of a block.
      {"sequence split by one ASCII byte",
       "\xC3"
       "a\xA9",
       "invalid UTF-8"},
      {"three bytes split by one ASCII byte",
       "\xE2\x82"
       "a\xAC",
       "invalid UTF-8"},
      {"four bytes split by one ASCII byte",
       "\xF0\x9F"
       "a\x98\x80",
       "invalid UTF-8"},
  };
}

// The "line N, column M: " that a description starts with.
std::string positionOf(const SnapshotRefusal& refusal) {
  // The match refers into the searched string, so the description is kept in a local variable
  // until the result is copied out. The pattern wants a line and a column that start at 1; any
  // other beginning gives an empty string. Callers put the expected reason behind the result and
  // compare the whole, which checks the reason exactly but takes the position as the reader gave
  // it.
  std::smatch position;
  const std::string description = refusal.description();
  if (!std::regex_search(description, position, std::regex("^line [1-9][0-9]*, column [1-9][0-9]*: ")))
    return {};
  return position.str();
}

// ---- accepted documents

struct Accepted {
  // Names the test and is all that GoogleTest prints of the case.
  std::string label;
  std::string document;
  // Shared by pointer, so copying the case does not copy the records.
  Expected expected;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failing case would be
// printed in another form, and some documents here, such as the chain of 255 levels, run to
// several kilobytes.
void PrintTo(const Accepted& c, std::ostream* out) { *out << c.label; }

// The cases at the nesting limit come in matching pairs with refusedCases(). An empty array in the
// deepest of 255 nodes only takes the place of its children array, so the depth stays at 512.
// Skipped containers count too: 511 arrays inside the document object make 512 and are read, and
// one more is refused. Known names that belong to the other kind of record, such as path in the
// document, are skipped like unknown ones, whatever their type.
std::vector<Accepted> acceptedCases() {
  std::vector<Accepted> cases = {
      {"plain tree", tree(), kTree},
      {"roots empty", document({}), expect(records())},
      {"members in reverse order",
       R"({"roots":[{"children":[{"children":[],"path":"/b","name":"B"}],"path":"/a","name":"A"}],"generated":")" +
           std::string(kDate) + R"("})",
       kTree},
      {"unknown members last",
       R"({"generated":")" + std::string(kDate) +
           R"(","roots":[{"name":"A","path":"/a","children":[{"name":"B","path":"/b","children":[],"x":1}],"y":[]}],"z":{}})",
       kTree},
      {"known names of the other record skipped",
       tree(R"("name":1,"path":null,"children":{},)", R"("generated":null,"roots":5,)",
            R"("generated":"no date",)"),
       kTree},
      {"differently cased names beside the real ones",
       tree(R"("Generated":1,"ROOTS":{},)", R"("Name":5,"NAME":null,)", R"("Children":"x","PATH":[],)"),
       kTree},
      {"escaped member names",
       R"({"gener\u0061ted":")" + std::string(kDate) +
           R"(","roots":[{"n\u0061me":"A","p\/ath":"x","path":"/a","children":[{"name":"B","path":"/b","child\u0072en":[]}]}]})",
       kTree},
      {"duplicate unknown members", tree(R"("x":1,"x":"again",)", R"("y":[],"y":{},)"), kTree},
      {"white space around and between",
       " \t\r\n{ \"generated\" :\t\"" + std::string(kDate) +
           "\" ,\r\n \"roots\" : [ { \"name\" : \"A\" , \"path\" : \"/a\" , \"children\" : [ { "
           "\"name\":\"B\","
           "\"path\":\"/b\",\"children\":[ ] } ] } ] } \n\r\t ",
       kTree},
      {"same path twice", document({object(nodeMembers("A", "/same")), object(nodeMembers("B", "/same"))}),
       expect(records().leaf("A", "/same").leaf("B", "/same"))},
      {"empty name and path", document({object(nodeMembers("", ""))}), expect(records().leaf("", ""))},
      {"order of roots and children",
       document({object(nodeMembers("C", "/c")),
                 object(nodeMembers("A", "/a",
                                    array({object(nodeMembers("Z", "/z")), object(nodeMembers("Y", "/y")),
                                           object(nodeMembers("X", "/x"))}))),
                 object(nodeMembers("B", "/b"))}),
       expect(records()
                  .leaf("C", "/c")
                  .open("A", "/a")
                  .leaf("Z", "/z")
                  .leaf("Y", "/y")
                  .leaf("X", "/x")
                  .close()
                  .leaf("B", "/b"))},
      {"ten levels", chain(10), chainSnapshot(10)},
      {"255 levels of nodes", chain(255), chainSnapshot(255)},
      {"255 levels with an array in the deepest node", chain(255, R"("x":[],)"), chainSnapshot(255)},
      {"skipped arrays reaching 512 containers", tree(extra(nestedArrays(511))), kTree},
  };

  // Skipped members of every JSON type, at every level.
  const std::vector<std::string> values = {
      "null",
      "true",
      "false",
      "0",
      "-12.5e-3",
      R"("text")",
      "[]",
      "{}",
      R"([1,"a",{"name":5},[null],true])",
      R"({"name":"X","path":1,"children":{},"roots":null,"generated":false})"};
  // The number stands in the label instead of the value, because values such as [] and {} would
  // turn into the same test name. The last value holds the known member names inside a skipped
  // object, where they must not be taken for members of the node around it.
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string member = extra(values[i]);
    const std::string n = std::to_string(i);
    cases.push_back({"unknown value " + n + " in document", tree(member), kTree});
    cases.push_back({"unknown value " + n + " in root", tree("", member), kTree});
    cases.push_back({"unknown value " + n + " in child", tree("", "", member), kTree});
  }

  // Numbers are checked against the grammar only.
  const std::vector<std::string> numbers = {
      "1e999999", "-1e999999", "123456789012345678901234567890", "-0", "0.5E+10", "1e-999999", "0e0"};
  for (const auto& number : numbers) cases.push_back({"number " + number, tree("", extra(number)), kTree});

  // Strings are taken exactly, after the escapes are decoded.
  const auto strings = validStrings();
  // The expected name is the decoded text, built without going through the reader, so a wrong
  // decoding shows up as a difference in the records.
  for (std::size_t i = 0; i < strings.size(); ++i) {
    cases.push_back({"name text " + std::to_string(i), withName(strings[i].first),
                     expect(records().leaf(strings[i].second, "/p"))});
  }
  return cases;
}

class ReaderAccepts : public testing::TestWithParam<Accepted> {};

TEST_P(ReaderAccepts, ReadsTheWholeSnapshot) {
  const auto result = readSnapshot(GetParam().document);
  const auto* read = std::get_if<Snapshot>(&result);
  // The message is evaluated only when the assertion fails, and then the variant holds a refusal,
  // so std::get cannot throw here.
  ASSERT_NE(read, nullptr) << std::get<SnapshotRefusal>(result).description();
  EXPECT_EQ(*read, *GetParam().expected);
}

// The reader that the flat one replaced reads the same records.
TEST_P(ReaderAccepts, AsTheOracleDoes) {
  // The oracle returns a type of its own, so date and tree are compared separately. Both results
  // are asserted first, because std::get would throw on a refusal and hide the failing comparison.
  const auto result = readSnapshot(GetParam().document);
  const auto expected = oracle::readSnapshot(GetParam().document);
  ASSERT_TRUE(expected.has_value());
  ASSERT_TRUE(std::holds_alternative<Snapshot>(result));
  EXPECT_EQ(std::get<Snapshot>(result).generated(), expected->generated);
  EXPECT_TRUE(oracle::sameTree(std::get<Snapshot>(result).roots(), expected->roots));
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderAccepts, testing::ValuesIn(acceptedCases()),
                         [](const auto& p) { return testName(p.param.label); });

// ---- refused documents

struct Refused {
  // Has to stay unique once testName() has replaced its punctuation.
  std::string label;
  std::string document;
  // The description past its "line N, column M: ".
  std::string reason;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.label; }

std::vector<Refused> refusedCases() {
  // The cut-off cases shorten this text. Cutting one byte past the start of /a leaves "path":"/ at
  // the end, so the text stops inside an open string.
  const std::string valid = tree();
  std::vector<Refused> cases = {
      // Not one JSON value.
      {"empty", "", "expected a value"},
      {"white space alone", " \t\r\n", "expected a value"},
      {"cut off at the end", valid.substr(0, valid.size() - 1), "the text ends inside a container"},
      {"cut off inside a string", valid.substr(0, valid.find("/a") + 1), "unterminated string"},
      {"cut off after a member name", R"({"generated")", "expected ':'"},
      {"trailing text", valid + "x", "text after the top-level value"},
      {"second value", valid + " {}", "text after the top-level value"},
      {"trailing NUL byte", valid + std::string(1, '\0'), "text after the top-level value"},
      {"trailing comma in object", R"({"generated":")" + std::string(kDate) + R"(","roots":[],})",
       "expected a member name"},
      {"trailing comma in roots", document({object(nodeMembers("A", "/a")) + ","}), "expected a value"},
      {"trailing comma in skipped array", tree(extra("[1,]")), "expected a value"},
      {"block comment before", "/* c */" + valid, "expected a value"},
      {"line comment after", valid + "// c", "text after the top-level value"},
      {"comment inside", tree("/* c */"), "expected a member name"},
      {"single quoted name", tree("'x':1,"), "expected a member name"},
      {"single quoted value", tree(extra("'x'")), "expected a value"},
      {"bare member name", tree("x:1,"), "expected a member name"},
      {"missing colon", tree(R"("x" 1,)"), "expected ':'"},
      {"missing comma", tree(R"("x":1 "y":2,)"), "expected ',' or '}'"},
      {"missing comma in array", tree(extra("[1 2]")), "expected ',' or ']'"},
      {"byte order mark", "\xEF\xBB\xBF" + valid, "expected a value"},
      {"form feed before", "\f" + valid, "expected a value"},
      {"vertical tab after", valid + "\v", "text after the top-level value"},
      {"no-break space before", "\xC2\xA0" + valid, "expected a value"},
      {"literal tru", tree(extra("tru")), "invalid literal"},
      {"literal True", tree(extra("True")), "expected a value"},
      {"literal nul", tree(extra("nul")), "invalid literal"},
      {"literal falsey", tree(extra("falsey")), "expected ',' or '}'"},
      {"NaN", tree(extra("NaN")), "expected a value"},
      {"Infinity", tree(extra("-Infinity")), "invalid number"},
      {"unclosed skipped array", tree(extra("[[]")), "expected ',' or ']'"},
      {"mismatched brackets", tree(extra("[}")), "expected a value"},

      // Not a snapshot.
      {"top level array", "[" + valid + "]", "document: the document is not an object"},
      {"top level string", R"("x")", "document: the document is not an object"},
      {"top level number", "1", "document: the document is not an object"},
      {"top level null", "null", "document: the document is not an object"},
      {"top level true", "true", "document: the document is not an object"},
      {"generated missing", object(without(documentMembers("[]"), "generated")),
       "document: missing member \"generated\""},
      {"generated null", object(with(documentMembers("[]"), "generated", "null")),
       "generated: expected a string, found null"},
      {"generated a number", object(with(documentMembers("[]"), "generated", "20250314")),
       "generated: expected a string, found a number"},
      {"generated a boolean", object(with(documentMembers("[]"), "generated", "true")),
       "generated: expected a string, found a boolean"},
      {"generated an array", object(with(documentMembers("[]"), "generated", "[]")),
       "generated: expected a string, found an array"},
      {"generated an object", object(with(documentMembers("[]"), "generated", "{}")),
       "generated: expected a string, found an object"},
      {"generated no date", object(with(documentMembers("[]"), "generated", R"("yesterday")")),
       "generated: not a date-time of the form 2025-03-14T09:26:53Z"},
      {"roots missing", object(without(documentMembers("[]"), "roots")),
       "document: missing member \"roots\""},
      {"roots null", object(documentMembers("null")), "roots: expected an array, found null"},
      {"roots an object", object(documentMembers("{}")), "roots: expected an array, found an object"},
      {"roots a string", object(documentMembers(R"("x")")), "roots: expected an array, found a string"},
      {"roots a number", object(documentMembers("0")), "roots: expected an array, found a number"},
      {"Generated capitalised", object({{"Generated", jsonText(kDate)}, {"roots", "[]"}}),
       "document: missing member \"generated\""},
      {"ROOTS in capitals", object({{"generated", jsonText(kDate)}, {"ROOTS", "[]"}}),
       "document: missing member \"roots\""},
      {"generated twice",
       R"({"generated":")" + std::string(kDate) + R"(","generated":")" + std::string(kDate) +
           R"(","roots":[]})",
       "document: duplicate member \"generated\""},
      {"roots twice", R"({"generated":")" + std::string(kDate) + R"(","roots":[],"roots":[]})",
       "document: duplicate member \"roots\""},
      {"name twice", document({R"({"name":"A","name":"A","path":"/a","children":[]})"}),
       "roots[0]: duplicate member \"name\""},
      {"path twice", document({R"({"name":"A","path":"/a","path":"/a","children":[]})"}),
       "roots[0]: duplicate member \"path\""},
      {"children twice in child", withChild(R"({"name":"B","path":"/b","children":[],"children":[]})"),
       "roots[0].children[0]: duplicate member \"children\""},
      {"name with a trailing NUL", document({R"({"name\u0000":"A","path":"/a","children":[]})"}),
       "roots[0]: missing member \"name\""},
      {"256 levels of nodes", chain(256), "nesting deeper than 512 containers"},
      {"255 levels with two arrays in the deepest node", chain(255, R"("x":[[]],)"),
       "nesting deeper than 512 containers"},
      {"255 levels with an object in a skipped array", chain(255, R"("x":[{}],)"),
       "nesting deeper than 512 containers"},
      {"skipped arrays reaching 513 containers", tree(extra(nestedArrays(512))),
       "nesting deeper than 512 containers"},
  };

  // Required node members, at the root and one level below.
  struct Variant {
    // Doubles as the end of the expected reason, after "found", so it must match the reader's own
    // wording for the type, article included.
    std::string label;
    std::string value;  // empty: the member is left out
  };
  const std::vector<std::pair<std::string, std::vector<Variant>>> members = {
      {"name",
       {{"missing", ""},
        {"null", "null"},
        {"a number", "1"},
        {"a boolean", "false"},
        {"an array", "[]"},
        {"an object", "{}"}}},
      {"path",
       {{"missing", ""},
        {"null", "null"},
        {"a number", "0"},
        {"a boolean", "true"},
        {"an array", R"(["/a"])"}}},
      {"children",
       {{"missing", ""}, {"null", "null"}, {"an object", "{}"}, {"a string", R"("")"}, {"a number", "0"}}},
  };
  for (const auto& [member, variants] : members) {
    for (const auto& v : variants) {
      // An empty value stands for no member at all; an empty JSON string would be the two quotes
      // instead, as in the case for children.
      const Members changed = v.value.empty() ? without(nodeMembers("N", "/n"), member)
                                              : with(nodeMembers("N", "/n"), member, v.value);
      const std::string wanted = member == "children" ? "an array" : "a string";
      const std::string missing = ": missing member \"" + member + "\"";
      const std::string wrong = "." + member + ": expected " + wanted + ", found " + v.label;
      // Puts the location in front. For path with the value 0 in the child this gives
      // roots[0].children[0].path: expected a string, found a number; when the member is left out,
      // the location is the node alone: roots[0].children[0]: missing member "path".
      const auto reason = [&](const std::string& node) { return node + (v.value.empty() ? missing : wrong); };
      cases.push_back({"root " + member + " " + v.label, document({object(changed)}), reason("roots[0]")});
      cases.push_back(
          {"child " + member + " " + v.label, withChild(object(changed)), reason("roots[0].children[0]")});
    }
  }
  const std::vector<std::pair<std::string, std::string>> capitalised = {{"name", "Name"},
                                                                        {"name", "NAME"},
                                                                        {"path", "Path"},
                                                                        {"children", "Children"},
                                                                        {"children", "cHildren"}};
  // Renaming leaves the value valid but turns the member into an unknown one. The reader skips it
  // and must then report the exact name as missing, which shows that names are compared by case.
  for (const auto& [member, other] : capitalised) {
    Members changed = nodeMembers("N", "/n");
    for (auto& m : changed) {
      if (m.first == member) m.first = other;
    }
    const std::string missing = ": missing member \"" + member + "\"";
    cases.push_back({"root member " + other, document({object(changed)}), "roots[0]" + missing});
    cases.push_back({"child member " + other, withChild(object(changed)), "roots[0].children[0]" + missing});
  }
  const std::vector<std::pair<std::string, std::string>> notNodes = {
      {R"("x")", ", not a string"},
      {"1", ", not a number"},
      {"null", ", not null"},
      {"true", ", not a boolean"},
      {"[]", ""},
      {R"([{"name":"A","path":"/a","children":[]}])", ""}};
  for (const auto& [value, kind] : notNodes) {
    // The second part of the pair names the kind found. It is empty for arrays, whose refusal ends
    // at "a node must be an object", so the root 1 gives roots[0]: a node must be an object, not a
    // number.
    const std::string reason = ": a node must be an object" + kind;
    cases.push_back({"root that is " + value, document({value}), "roots[0]" + reason});
    cases.push_back({"child that is " + value, withChild(value), "roots[0].children[0]" + reason});
  }

  // Malformed numbers, also where they would be skipped.
  const std::vector<std::pair<std::string, std::string>> numbers = {
      {"01", "expected ',' or '}'"}, {"-01", "expected ',' or '}'"},  {"1.", "invalid number"},
      {".5", "expected a value"},    {"+1", "expected a value"},      {"-", "invalid number"},
      {"1e", "invalid number"},      {"1e+", "invalid number"},       {"1.e5", "invalid number"},
      {"--1", "invalid number"},     {"0x10", "expected ',' or '}'"}, {"1_000", "expected ',' or '}'"}};
  // The reason depends on where the grammar lets the number end. In 01, 0x10 and 1_000 a complete
  // number, 0 or 1, has been read and the next character is not a comma or brace. In 1. and 1e the
  // number has begun and lacks digits, and .5 and +1 do not begin a number.
  for (const auto& [number, reason] : numbers) {
    cases.push_back({"number " + number, tree("", extra(number)), reason});
  }

  // Strings that are not valid JSON text: in a name, in a skipped value and
  // as a skipped member's name.
  for (const auto& [label, body, reason] : invalidStrings()) {
    // Between two letters the fault is neither first nor last in the name. The two lines after it
    // put the body alone between the quotes, in a value and in a member name that no record keeps:
    // text that is skipped has to be valid as well.
    cases.push_back({"in name " + label, withName("a" + body + "z"), reason});
    cases.push_back({"in skipped value " + label, tree("", extra(jsonText(body))), reason});
    cases.push_back({"in skipped name " + label, tree("", "", jsonText(body) + ":1,"), reason});
  }
  return cases;
}

class ReaderRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ReaderRefuses, SaysWhereAndWhy) {
  const auto result = readSnapshot(GetParam().document);
  const auto* refusal = std::get_if<SnapshotRefusal>(&result);
  ASSERT_NE(refusal, nullptr);
  // Only the form of the position is checked here, since the table does not give line and column;
  // DescriptionPointsAtWhereReadingStopped compares exact ones.
  const std::string position = positionOf(*refusal);
  ASSERT_FALSE(position.empty()) << refusal->description();
  EXPECT_EQ(refusal->description(), position + GetParam().reason);
}

TEST_P(ReaderRefuses, AsTheOracleDoes) {
  // The oracle tells only whether it reads the document, so the verdicts are compared and not the
  // reasons.
  EXPECT_FALSE(oracle::readSnapshot(GetParam().document).has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderRefuses, testing::ValuesIn(refusedCases()),
                         [](const auto& p) { return testName(p.param.label); });

// ---- strings at every place in a word

// The reader takes strings eight bytes at a time. Each string case, after
// 0 to 15 plain bytes, has each of its bytes at each place of a word and
// ends at each distance from the end of the buffer.
constexpr std::size_t kWordOffsets = 16;

// Where a string stands: each place reads it through other code.
struct StringPlace {
  const char* label;
  // A plain function pointer, so the lambdas in the table cannot capture anything. The body
  // arrives as raw JSON text without its quotes.
  std::string (*document)(const std::string& body);
  // Whether the decoded text is kept in the records, as name "x".
  bool kept;
};

// The skipped member name is added through with(), which appends it only because no body in the
// lists equals name, path or children; such a body would replace the real member instead.
const StringPlace kStringPlaces[] = {
    {"a name", [](const std::string& body) { return withName(body); }, true},
    {"a name four bytes before the end",
     [](const std::string& body) {
       // The name is the last member, so that only the four bytes "}]} follow the body. Code that
       // takes eight bytes at a time meets the end of the buffer there, unlike in the first place,
       // where more members follow.
       return R"({"generated":")" + std::string(kDate) + R"(","roots":[{"children":[],"path":"/p","name":")" +
              body + R"("}]})";
     },
     true},
    {"a skipped value two bytes before the end",
     [](const std::string& body) {
       const std::string valid = document({object(nodeMembers("", "/p"))});
       // Drops the document's closing brace and adds the member behind roots, which leaves two
       // bytes after the body: the closing quote and the brace.
       return valid.substr(0, valid.size() - 1) + R"(,"x":")" + body + R"("})";
     },
     false},
    {"a skipped member name",
     [](const std::string& body) { return document({object(with(nodeMembers("", "/p"), body, "1"))}); },
     false},
};

std::string description(const std::variant<Snapshot, SnapshotRefusal>& read) {
  if (const auto* refusal = std::get_if<SnapshotRefusal>(&read)) return refusal->description();
  return "a snapshot";
}

TEST(SnapshotReaderStrings, ValidOnesReadTheSameAtEveryOffset) {
  for (const auto& [body, text] : validStrings()) {
    for (std::size_t offset = 0; offset < kWordOffsets; ++offset) {
      // Dots stand for themselves in JSON, so the same padding goes in front of the raw body and
      // of the decoded text.
      const std::string pad(offset, '.');
      const Snapshot expected = records().leaf(pad + text, "/p").build();
      // The records for the places that skip the string: the node there has an empty name, and
      // nothing of the string may turn up in it.
      const Snapshot unnamed = records().leaf("", "/p").build();
      for (const StringPlace& place : kStringPlaces) {
        const auto read = readSnapshot(place.document(pad + body));
        const auto* snapshot = std::get_if<Snapshot>(&read);
        ASSERT_NE(snapshot, nullptr) << place.label << ", offset " << offset << ", " << body << ": "
                                     << description(read);
        // Both operands are const lvalues of the same type, so the conditional yields a reference
        // and copies no snapshot.
        EXPECT_EQ(*snapshot, place.kept ? expected : unnamed)
            << place.label << ", offset " << offset << ", " << body;
      }
    }
  }
}

TEST(SnapshotReaderStrings, InvalidOnesAreRefusedForTheSameReasonAtEveryOffset) {
  for (const auto& [label, body, reason] : invalidStrings()) {
    for (std::size_t offset = 0; offset < kWordOffsets; ++offset) {
      for (const StringPlace& place : kStringPlaces) {
        // The added z keeps a plain byte between the fault and the closing quote. With offset 3
        // and the body \x41, the string reads ...\x41z and is refused as an invalid escape, just
        // as without the padding.
        const auto read = readSnapshot(place.document(std::string(offset, '.') + body + "z"));
        const auto* refusal = std::get_if<SnapshotRefusal>(&read);
        ASSERT_NE(refusal, nullptr) << place.label << ", offset " << offset << ", " << label;
        EXPECT_EQ(refusal->description(), positionOf(*refusal) + reason)
            << place.label << ", offset " << offset << ", " << label;
      }
    }
  }
}

// The document in a block of its own whose byte past the end is past: the
// reader must not take it for the string's next byte.
ByteBuffer withByteAfter(const std::string& document, char past) {
  // The block has one byte more than the size given to the ByteBuffer. That byte is real memory,
  // so reading it would not crash; it is filled with a value that would change the result, and so
  // a read past the end shows in the refusal. Nothing here frees the block, which goes to the
  // ByteBuffer.
  auto* block = static_cast<char*>(std::malloc(document.size() + 1));
  if (block == nullptr) throw std::bad_alloc();
  document.copy(block, document.size());
  block[document.size()] = past;
  return ByteBuffer(block, document.size());
}

// A string cut off by the end of the buffer inside an escape or a
// character, at each place of two blocks, in a name and in a skipped value,
// with a byte after the end that would go on the string if it were read.
TEST(SnapshotReaderStrings, CutOffNextToTheEndOfTheBuffer) {
  const std::pair<std::string, std::string> ends[] = {{"\\", "unterminated string"},
                                                      {"\\u", "unterminated string"},
                                                      {"\\u00", "unterminated string"},
                                                      {"\\n", "unterminated string"},
                                                      {"\xC3", "invalid UTF-8"},
                                                      {"\\uD83D", "lone high surrogate escape"},
                                                      {"\\uD83D\\", "lone high surrogate escape"},
                                                      {"\\uD83D\\u", "unterminated string"}};
  // The first start leads into a skipped value, the second into a name that would be kept.
  const std::string starts[] = {R"({"generated":")" + std::string(kDate) + R"(","roots":[],"x":")",
                                R"({"generated":")" + std::string(kDate) + R"(","roots":[{"name":")"};
  for (const std::string& start : starts) {
    for (std::size_t offset = 0; offset < 2 * kWordOffsets; ++offset) {
      const std::string cut = start + std::string(offset, '.');
      for (const auto& [end, reason] : ends) {
        // Each byte would complete one of the endings: the quote closes a string cut off after \n,
        // the n turns a lone backslash into an escape, and A9 makes a whole character of C3.
        for (const char past : {'"', 'n', '\xA9'}) {
          const auto read = readSnapshot(withByteAfter(cut + end, past));
          const auto* refusal = std::get_if<SnapshotRefusal>(&read);
          ASSERT_NE(refusal, nullptr) << offset << " " << end << " " << past;
          EXPECT_EQ(refusal->description(), positionOf(*refusal) + reason)
              << offset << " " << end << " " << past;
        }
      }
    }
  }
}

// Names and paths are decoded into the document behind the UTF-8 check's
// reading: documents whose "roots" come first, so that the writing stays
// close behind the reading, with long names that hold characters past
// U+007F from their start and escapes, of lengths that reach past any
// block of the check, at each place of a block, whole or with a fault at
// their far end.
TEST(SnapshotReaderStrings, LongNamesRightAfterRootsAreCheckedBeforeTheyAreOverwritten) {
  // One character each of two, three and four bytes, so that the edges of a block fall at
  // different places inside a character.
  const std::string characters[] = {"\xC3\xA9", "\xE5\xB9\xB4", "\xF0\x9F\x98\x80"};
  for (const std::string& character : characters) {
    for (std::size_t lead = 0; lead < 18; ++lead) {
      // Gives 1000, 2007, 4021 and so on up to 64441 bytes. The added 7 makes the lengths after
      // the first odd, so they are not multiples of a block size that is a power of two.
      for (std::size_t length = 1000; length < 70000; length = length * 2 + 7) {
        std::string name(lead, 'p');
        std::string text = name;
        for (std::size_t i = 0; name.size() < length; ++i) {
          // Every fifth piece is an escaped slash, two bytes that decode to one. The decoded text
          // thus becomes shorter than what was read, and the distance between writing and reading
          // grows along the name.
          name += i % 5 == 4 ? std::string("\\/") : character;
          text += i % 5 == 4 ? std::string("/") : character;
        }
        const std::string front =
            R"({"roots":[{"name":")" + name + R"(","path":"/p","children":[]},{"name":")";
        const std::string back =
            R"(","path":"/q","children":[]}],"generated":")" + std::string(kDate) + R"("})";
        // The second name has a b in front, which moves it by one byte against the first and lets
        // the two be told apart in the records.
        const auto read = readSnapshot(front + "b" + name + back);
        const auto* snapshot = std::get_if<Snapshot>(&read);
        ASSERT_NE(snapshot, nullptr) << lead << " " << length << ": " << description(read);
        EXPECT_EQ(*snapshot, records().leaf(text, "/p").leaf("b" + text, "/q").build())
            << lead << " " << length;

        // The name ends with a whole character or a whole escape, so the added continuation byte
        // belongs to nothing and is the only fault, at the far end of the string.
        const auto broken = readSnapshot(front + "b" + name + "\xA9" + back);
        const auto* refusal = std::get_if<SnapshotRefusal>(&broken);
        ASSERT_NE(refusal, nullptr) << lead << " " << length;
        EXPECT_EQ(refusal->description(),
                  "line 1, column " + std::to_string(front.size()) + ": invalid UTF-8")
            << lead << " " << length;
      }
    }
  }
}

// The bound on the size refuses a larger document alone: one of exactly
// that size is read, here up to its first byte.
TEST(SnapshotReader, ReadsADocumentOfExactlyTheLargestSize) {
  auto* block = static_cast<char*>(std::malloc(kMaxSnapshotFileSize));
  ASSERT_NE(block, nullptr);
  // Only the first byte is set; the rest of the block stays uninitialized, so the reader has to
  // stop here. The expected reason tells this refusal from one over the size.
  block[0] = '!';
  const auto read = readSnapshot(ByteBuffer(block, kMaxSnapshotFileSize));
  const auto* refusal = std::get_if<SnapshotRefusal>(&read);
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(refusal->description(), "line 1, column 1: expected a value");
}

TEST(SnapshotReader, KeepsTheTextOfGenerated) {
  const std::string many = [] {
    std::vector<std::string> roots;
    for (int i = 0; i < 200; ++i)
      roots.push_back(object(nodeMembers("N\\u00e9" + std::to_string(i), "\\/p")));
    return array(roots);
  }();
  const struct {
    std::string document;
    std::string text;
  } cases[] = {
      {object(documentMembers("[]")), std::string(kDate)},
      {object({{"generated", jsonText("2025\\u002d03-14T10:26:53+01:00")}, {"roots", "[]"}}),
       "2025-03-14T10:26:53+01:00"},
      {object({{"roots", many}, {"generated", jsonText("2025-03-14T10:26:53\\u002B01:00")}}),
       "2025-03-14T10:26:53+01:00"},
      {object({{"x", "1"}, {"generated", jsonText(kDate)}, {"roots", many}}), std::string(kDate)},
  };
  for (const auto& c : cases) {
    const auto read = readSnapshot(c.document);
    ASSERT_TRUE(std::holds_alternative<Snapshot>(read)) << description(read);
    const Snapshot& snapshot = std::get<Snapshot>(read);
    EXPECT_EQ(snapshot.generatedText(), c.text);
    EXPECT_EQ(snapshot.generated(), *parseDateTime(c.text));
    // The cases without roots have no first node to look at, and front() on an empty sequence is
    // not allowed.
    if (!snapshot.roots().empty()) {
      EXPECT_EQ(snapshot.roots().front().name,
                "N\u00e9"
                "0");
    }
  }
  // The builder got only a parsed date, so its snapshot has to give the matching text without any
  // document to take it from.
  EXPECT_EQ(records().build().generatedText(), kDate);
}

TEST(SnapshotReader, DescriptionPointsAtWhereReadingStopped) {
  // Lines and columns count from 1. In the first case the second line has two spaces, 11 bytes of
  // quoted name, a colon and a space, so the 5 stands at column 16. In the first duplicate case,
  // 14 bytes lead to the date, which takes 20, and 13 more reach the end of the second name; that
  // makes 47, so the position is column 48.
  const struct {
    std::string document;
    std::string position;
  } cases[] = {
      {"{\n  \"generated\": 5,\n  \"roots\": []\n}", "line 2, column 16: "},
      {"{\n\"generated\" \"x\"}", "line 2, column 13: "},
      {"\n\n   ", "line 3, column 4: "},
      // A duplicate is told where its name ends, before the line feed.
      {R"({"generated":")" + std::string(kDate) + R"(","generated")" + "\n\n:1}", "line 1, column 48: "},
      {R"({"generated":")" + std::string(kDate) + R"(","roots":[{"name":"a",)" + "\n" + R"("name")" +
           "\n:1}]}",
       "line 2, column 7: "},
  };
  for (const auto& c : cases) {
    const auto result = readSnapshot(c.document);
    ASSERT_TRUE(std::holds_alternative<SnapshotRefusal>(result)) << c.document;
    const std::string description = std::get<SnapshotRefusal>(result).description();
    // Searching backwards from index 0 can match only at the very start, so this tests for a
    // prefix; the reason behind it is left to the table of refusals.
    EXPECT_EQ(description.rfind(c.position, 0), 0u) << description;
  }
}

}  // namespace
}  // namespace skiffwise
