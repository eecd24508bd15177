#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "exchange/Snapshot.h"
#include "exchange/SnapshotBuilder.h"
#include "tests/support/SnapshotPrinting.h"

namespace skiffwise {
namespace {

constexpr std::string_view kDate = "2025-03-14T09:26:53Z";

// ---- records

// Parameters are copied, snapshots are not: the cases share theirs.
using Expected = std::shared_ptr<const Snapshot>;

SnapshotBuilder records() { return SnapshotBuilder(*parseDateTime(kDate)); }

Expected expect(SnapshotBuilder& built) { return std::make_shared<const Snapshot>(built.build()); }
Expected expect(SnapshotBuilder&& built) { return expect(built); }

// ---- JSON texts; values are given as raw JSON

using Members = std::vector<std::pair<std::string, std::string>>;

std::string jsonText(std::string_view raw) { return "\"" + std::string(raw) + "\""; }

std::string object(const Members& members) {
  std::string out = "{";
  for (const auto& [name, value] : members) {
    if (out.size() > 1) out += ',';
    out += jsonText(name) + ":" + value;
  }
  return out + "}";
}

std::string array(const std::vector<std::string>& values) {
  std::string out = "[";
  for (const auto& value : values) {
    if (out.size() > 1) out += ',';
    out += value;
  }
  return out + "]";
}

Members nodeMembers(std::string_view name, std::string_view path, std::string children = "[]") {
  return {{"name", jsonText(name)}, {"path", jsonText(path)}, {"children", std::move(children)}};
}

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
  return "{" + std::string(top) + R"("generated":")" + std::string(kDate) + R"(","roots":[{)" +
         std::string(root) + R"("name":"A","path":"/a","children":[{)" + std::string(child) +
         R"("name":"B","path":"/b","children":[]}]}]})";
}

const Expected kTree = expect(records().open("A", "/a").leaf("B", "/b"));

std::string extra(std::string_view value) { return R"("x":)" + std::string(value) + ","; }

// Root A whose child is the given node object.
std::string withChild(const std::string& child) {
  return document({object(nodeMembers("A", "/a", array({child})))});
}

// One leaf whose "name" member has the given raw JSON string body.
std::string withName(std::string_view body) {
  return document({object(with(nodeMembers("", "/p"), "name", jsonText(body)))});
}

// levels nodes, each the only child of the one above; the deepest starts
// with deepestExtra.
std::string chain(std::size_t levels, std::string_view deepestExtra = "") {
  std::string out = R"({"generated":")" + std::string(kDate) + R"(","roots":[)";
  for (std::size_t i = 1; i < levels; ++i) out += R"({"name":"d","path":"/d","children":[)";
  out += "{" + std::string(deepestExtra) + R"("name":"d","path":"/d","children":[]})";
  for (std::size_t i = 1; i < levels; ++i) out += "]}";
  return out + "]}";
}

Expected chainSnapshot(std::size_t levels) {
  SnapshotBuilder chained = records();
  for (std::size_t i = 0; i < levels; ++i) chained.open("d", "/d");
  return expect(chained);
}

std::string nestedArrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string testName(std::string label) {
  for (char& c : label) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return label;
}

// ---- accepted documents

struct Accepted {
  std::string label;
  std::string document;
  Expected expected;
};

void PrintTo(const Accepted& c, std::ostream* out) { *out << c.label; }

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
  const std::vector<std::pair<std::string, std::string>> strings = {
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
      {R"(  padded  )", "  padded  "},
  };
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
  ASSERT_NE(read, nullptr) << std::get<SnapshotRefusal>(result).description();
  EXPECT_EQ(*read, *GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderAccepts, testing::ValuesIn(acceptedCases()),
                         [](const auto& p) { return testName(p.param.label); });

// ---- refused documents

struct Refused {
  std::string label;
  std::string document;
};

void PrintTo(const Refused& c, std::ostream* out) { *out << c.label; }

std::vector<Refused> refusedCases() {
  const std::string valid = tree();
  std::vector<Refused> cases = {
      // Not one JSON value.
      {"empty", ""},
      {"white space alone", " \t\r\n"},
      {"cut off at the end", valid.substr(0, valid.size() - 1)},
      {"cut off inside a string", valid.substr(0, valid.find("/a") + 1)},
      {"cut off after a member name", R"({"generated")"},
      {"trailing text", valid + "x"},
      {"second value", valid + " {}"},
      {"trailing NUL byte", valid + std::string(1, '\0')},
      {"trailing comma in object", R"({"generated":")" + std::string(kDate) + R"(","roots":[],})"},
      {"trailing comma in roots", document({object(nodeMembers("A", "/a")) + ","})},
      {"trailing comma in skipped array", tree(extra("[1,]"))},
      {"block comment before", "/* c */" + valid},
      {"line comment after", valid + "// c"},
      {"comment inside", tree("/* c */")},
      {"single quoted name", tree("'x':1,")},
      {"single quoted value", tree(extra("'x'"))},
      {"bare member name", tree("x:1,")},
      {"missing colon", tree(R"("x" 1,)")},
      {"missing comma", tree(R"("x":1 "y":2,)")},
      {"missing comma in array", tree(extra("[1 2]"))},
      {"byte order mark", "\xEF\xBB\xBF" + valid},
      {"form feed before", "\f" + valid},
      {"vertical tab after", valid + "\v"},
      {"no-break space before", "\xC2\xA0" + valid},
      {"literal tru", tree(extra("tru"))},
      {"literal True", tree(extra("True"))},
      {"literal nul", tree(extra("nul"))},
      {"literal falsey", tree(extra("falsey"))},
      {"NaN", tree(extra("NaN"))},
      {"Infinity", tree(extra("-Infinity"))},
      {"unclosed skipped array", tree(extra("[[]"))},
      {"mismatched brackets", tree(extra("[}"))},

      // Not a snapshot.
      {"top level array", "[" + valid + "]"},
      {"top level string", R"("x")"},
      {"top level number", "1"},
      {"top level null", "null"},
      {"top level true", "true"},
      {"generated missing", object(without(documentMembers("[]"), "generated"))},
      {"generated null", object(with(documentMembers("[]"), "generated", "null"))},
      {"generated a number", object(with(documentMembers("[]"), "generated", "20250314"))},
      {"generated a boolean", object(with(documentMembers("[]"), "generated", "true"))},
      {"generated an array", object(with(documentMembers("[]"), "generated", "[]"))},
      {"generated an object", object(with(documentMembers("[]"), "generated", "{}"))},
      {"generated no date", object(with(documentMembers("[]"), "generated", R"("yesterday")"))},
      {"roots missing", object(without(documentMembers("[]"), "roots"))},
      {"roots null", object(documentMembers("null"))},
      {"roots an object", object(documentMembers("{}"))},
      {"roots a string", object(documentMembers(R"("x")"))},
      {"roots a number", object(documentMembers("0"))},
      {"Generated capitalised", object({{"Generated", jsonText(kDate)}, {"roots", "[]"}})},
      {"ROOTS in capitals", object({{"generated", jsonText(kDate)}, {"ROOTS", "[]"}})},
      {"generated twice", R"({"generated":")" + std::string(kDate) + R"(","generated":")" +
                              std::string(kDate) + R"(","roots":[]})"},
      {"roots twice", R"({"generated":")" + std::string(kDate) + R"(","roots":[],"roots":[]})"},
      {"name twice", document({R"({"name":"A","name":"A","path":"/a","children":[]})"})},
      {"path twice", document({R"({"name":"A","path":"/a","path":"/a","children":[]})"})},
      {"children twice in child", withChild(R"({"name":"B","path":"/b","children":[],"children":[]})")},
      {"name with a trailing NUL", document({R"({"name\u0000":"A","path":"/a","children":[]})"})},
      {"256 levels of nodes", chain(256)},
      {"255 levels with two arrays in the deepest node", chain(255, R"("x":[[]],)")},
      {"255 levels with an object in a skipped array", chain(255, R"("x":[{}],)")},
      {"skipped arrays reaching 513 containers", tree(extra(nestedArrays(512)))},
  };

  // Required node members, at the root and one level below.
  struct Variant {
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
      const Members changed = v.value.empty() ? without(nodeMembers("N", "/n"), member)
                                              : with(nodeMembers("N", "/n"), member, v.value);
      cases.push_back({"root " + member + " " + v.label, document({object(changed)})});
      cases.push_back({"child " + member + " " + v.label, withChild(object(changed))});
    }
  }
  const std::vector<std::pair<std::string, std::string>> capitalised = {{"name", "Name"},
                                                                        {"name", "NAME"},
                                                                        {"path", "Path"},
                                                                        {"children", "Children"},
                                                                        {"children", "cHildren"}};
  for (const auto& [member, other] : capitalised) {
    Members changed = nodeMembers("N", "/n");
    for (auto& m : changed) {
      if (m.first == member) m.first = other;
    }
    cases.push_back({"root member " + other, document({object(changed)})});
    cases.push_back({"child member " + other, withChild(object(changed))});
  }
  for (const std::string value :
       {R"("x")", "1", "null", "true", "[]", R"([{"name":"A","path":"/a","children":[]}])"}) {
    cases.push_back({"root that is " + value, document({value})});
    cases.push_back({"child that is " + value, withChild(value)});
  }

  // Malformed numbers, also where they would be skipped.
  for (const std::string number :
       {"01", "-01", "1.", ".5", "+1", "-", "1e", "1e+", "1.e5", "--1", "0x10", "1_000"}) {
    cases.push_back({"number " + number, tree("", extra(number))});
  }

  // Strings that are not valid JSON text: in a name, in a skipped value and
  // as a skipped member's name.
  const std::vector<std::pair<std::string, std::string>> strings = {
      {"lone high surrogate", R"(\uD800)"},
      {"lone low surrogate", R"(\uDC00)"},
      {"high surrogate then letter", R"(\uD800x)"},
      {"high surrogate then other escape", R"(\uD800\u0041)"},
      {"high surrogate then short escape", R"(\uD800\n)"},
      {"two high surrogates", R"(\uD83D\uD83D)"},
      {"reversed pair", R"(\uDE00\uD83D)"},
      {"overlong slash", "\xC0\xAF"},
      {"overlong three bytes", "\xE0\x80\xAF"},
      {"overlong four bytes", "\xF0\x80\x80\xAF"},
      {"surrogate bytes", "\xED\xA0\x80"},
      {"truncated sequence", "\xE2\x82"},
      {"beyond U 10FFFF", "\xF4\x90\x80\x80"},
      {"F5 lead byte", "\xF5\x80\x80\x80"},
      {"FF byte", "\xFF"},
      {"lone continuation byte", "\x80"},
      {"invalid escape", R"(\x41)"},
      {"escaped single quote", R"(\')"},
      {"upper case u escape", R"(\U0041)"},
      {"short u escape", R"(\u12)"},
      {"non hex u escape", R"(\u12G4)"},
      {"raw tab", "\t"},
      {"raw line feed", "\n"},
      {"raw NUL", std::string(1, '\0')},
      {"raw unit separator", "\x1F"},
  };
  for (const auto& [label, body] : strings) {
    cases.push_back({"in name " + label, withName("a" + body + "z")});
    cases.push_back({"in skipped value " + label, tree("", extra(jsonText(body)))});
    cases.push_back({"in skipped name " + label, tree("", "", jsonText(body) + ":1,")});
  }
  return cases;
}

class ReaderRefuses : public testing::TestWithParam<Refused> {};

TEST_P(ReaderRefuses, GivesUnreadableWithLineAndColumn) {
  const auto result = readSnapshot(GetParam().document);
  const auto* refusal = std::get_if<SnapshotRefusal>(&result);
  ASSERT_NE(refusal, nullptr);
  const std::string description = refusal->description();
  EXPECT_TRUE(std::regex_search(description, std::regex("^line [1-9][0-9]*, column [1-9][0-9]*: .")))
      << description;
}

INSTANTIATE_TEST_SUITE_P(Table, ReaderRefuses, testing::ValuesIn(refusedCases()),
                         [](const auto& p) { return testName(p.param.label); });

TEST(SnapshotReader, DescriptionPointsAtWhereReadingStopped) {
  const struct {
    std::string document;
    std::string position;
  } cases[] = {
      {"{\n  \"generated\": 5,\n  \"roots\": []\n}", "line 2, column 16: "},
      {"{\n\"generated\" \"x\"}", "line 2, column 13: "},
      {"\n\n   ", "line 3, column 4: "},
  };
  for (const auto& c : cases) {
    const auto result = readSnapshot(c.document);
    ASSERT_TRUE(std::holds_alternative<SnapshotRefusal>(result)) << c.document;
    const std::string description = std::get<SnapshotRefusal>(result).description();
    EXPECT_EQ(description.rfind(c.position, 0), 0u) << description;
  }
}

}  // namespace
}  // namespace skiffwise
