/*
 * Checks the JSON form of a move request in both directions. Writing is compared byte for byte and
 * gives no result for text that isn't UTF-8. Reading yields either a request or an Unreadable that
 * tells the place and kind of the first fault. The encoding table sends its texts through the
 * writer and back through the reader, so the two must agree on escapes.
 */
#include "exchange/MoveRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>

namespace skiffwise {
namespace {

TEST(MoveRequestEncoding, MatchesThePlatformEncoderByteForByte) {
  const MoveRequest request{"ask", "/Volumes/Archive", {"/Users/me/a.txt", "/Users/me/b"}};
  EXPECT_EQ(writeMoveRequest(request),
            R"({"op":"ask","dest":"\/Volumes\/Archive","sources":["\/Users\/me\/a.txt","\/Users\/me\/b"]})");
  // An empty destination is written like any other text; the writer does not judge what a path
  // means.
  EXPECT_EQ(writeMoveRequest({"ask", "", {"x"}}), R"({"op":"ask","dest":"","sources":["x"]})");
}

// The encoded form leaves out the surrounding quotes, which the test adds.
struct TextCase {
  std::string text;
  std::string encoded;
};

class TextEncoding : public testing::TestWithParam<TextCase> {};

TEST_P(TextEncoding, EscapesOnlyWhatTheEncoderEscapesAndReadsBack) {
  // The same text serves as destination and source, so both places must escape alike.
  const MoveRequest request{"ask", GetParam().text, {GetParam().text}};
  const auto bytes = writeMoveRequest(request);
  ASSERT_TRUE(bytes);
  const std::string string = "\"" + GetParam().encoded + "\"";
  EXPECT_EQ(*bytes, R"({"op":"ask","dest":)" + string + R"(,"sources":[)" + string + "]}");
  const auto read = readMoveRequest(*bytes);
  ASSERT_TRUE(std::holds_alternative<MoveRequest>(read));
  EXPECT_EQ(std::get<MoveRequest>(read), request);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextEncoding,
    testing::Values(TextCase{"a\"b", R"(a\"b)"}, TextCase{"a\\b", R"(a\\b)"}, TextCase{"/", R"(\/)"},
                    TextCase{"line\nbreak\r", R"(line\nbreak\r)"}, TextCase{"\b\f\t", R"(\b\f\t)"},
                    TextCase{std::string("\0", 1), R"(\u0000)"}, TextCase{"\x01\x1f", R"(\u0001\u001f)"},
                    TextCase{"\x7f", "\x7f"}, TextCase{"Grüße ☃ 𝄞", "Grüße ☃ 𝄞"},
                    TextCase{"100% done", "100% done"}));

TEST(MoveRequestEncoding, TextThatIsNotUtf8CannotBeEncoded) {
  EXPECT_FALSE(writeMoveRequest({"ask", "/dest", {"/bad\xff"}}));
  // The bytes C0 AF are an overlong form of "/", which UTF-8 forbids, so a check for impossible
  // lead bytes such as FF is not the whole rule. The fault is in the destination here and in a
  // source above.
  EXPECT_FALSE(writeMoveRequest({"ask", "/\xc0\xaf", {"/ok"}}));
}

struct ReadCase {
  const char* document;
  // Unset where the document must be refused.
  std::optional<MoveRequest> read;
};

class MoveRequestReading : public testing::TestWithParam<ReadCase> {};

TEST_P(MoveRequestReading, IsStrictAndKeepsEveryValue) {
  const auto read = readMoveRequest(GetParam().document);
  const auto* request = std::get_if<MoveRequest>(&read);
  // Turns the result into an optional, so a refusal compares equal to an unset expectation
  // whatever its description says.
  EXPECT_EQ(request != nullptr ? std::optional(*request) : std::nullopt, GetParam().read)
      << GetParam().document;
}

const MoveRequest kAsk{"ask", "/d", {"/a"}};

// Member order is free, unknown members are skipped, and op may be any string, even an empty one.
// A missing member, a wrong type, an empty list of sources or text after the closing brace refuses
// the whole document. Names are matched by case: "Sources" counts as unknown, which leaves sources
// missing.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveRequestReading,
    testing::Values(ReadCase{R"({"op":"ask","dest":"/d","sources":["/a"]})", kAsk},
                    ReadCase{R"({"sources":["/a","\/b"],"dest":"\/d","op":"move"})",
                             MoveRequest{"move", "/d", {"/a", "/b"}}},
                    ReadCase{R"({"op":"","dest":"","sources":[""]})", MoveRequest{"", "", {""}}},
                    ReadCase{R"({"op":"ask","dest":"/d","sources":[]})", std::nullopt},
                    ReadCase{R"({"op":"ask","dest":"/d","sources":["/a"],"extra":{"x":[1,null]}})", kAsk},
                    ReadCase{R"({"dest":"/d","sources":["/a"]})", std::nullopt},
                    ReadCase{R"({"op":"ask","dest":null,"sources":["/a"]})", std::nullopt},
                    ReadCase{R"({"op":"ask","dest":"/d","sources":"/a"})", std::nullopt},
                    ReadCase{R"({"op":"ask","dest":"/d","sources":["/a",1]})", std::nullopt},
                    ReadCase{R"({"op":"ask","dest":"/d","sources":["/a",null]})", std::nullopt},
                    ReadCase{R"({"op":"ask","dest":"/d","sources":[["/a"]]})", std::nullopt},
                    ReadCase{R"({"op":"ask","dest":"/d","Sources":["/a"]})", std::nullopt},
                    ReadCase{R"({"op":1,"dest":"/d","sources":["/a"]})", std::nullopt},
                    ReadCase{R"(["op","dest","sources"])", std::nullopt}, ReadCase{"", std::nullopt},
                    ReadCase{R"({"op":"ask","dest":"/d","sources":["/a"]} x)", std::nullopt}));

// The first fault in the text is the one told, also within one string.
TEST(MoveRequestReading, SaysWhereTheFirstFaultStands) {
  const struct {
    std::string document;
    std::string description;
  } cases[] = {
      {"{\"op\":\"a\xC3", "line 1, column 9: invalid UTF-8"},
      {"{\"op\":\"a\xFF\\x\"}", "line 1, column 9: invalid UTF-8"},
      {"{\"op\":\"\xFF\n\"}", "line 1, column 8: invalid UTF-8"},
      {"{\"op\":\"\\x\xFF\"}", "line 1, column 9: invalid escape"},
      {"{\"op\":\"ok\"\n,\"op\"\n:1}", "line 2, column 6: op: duplicate member"},
      {R"({"op":"ask","dest":"/d","sources":[ ]})",
       "line 1, column 38: sources: expected at least one source"},
  };
  for (const auto& c : cases) {
    const auto read = readMoveRequest(c.document);
    ASSERT_TRUE(std::holds_alternative<Unreadable>(read)) << c.document;
    EXPECT_EQ(std::get<Unreadable>(read).description, c.description);
  }
}

// The reader refuses a bare string for sources, so a single path written without brackets could
// not be read back.
TEST(MoveRequestReading, OneSourceIsStillAnArray) {
  const auto bytes = writeMoveRequest({"ask", "/d", {"/only"}});
  ASSERT_TRUE(bytes);
  EXPECT_NE(bytes->find(R"("sources":["\/only"])"), std::string::npos);
}

}  // namespace
}  // namespace skiffwise
