/*
 * Checks parsePropertyList on the packaged files, whose paths come from macros, and on small
 * documents written inline. A refused document gives an empty result; an accepted one gives a tree
 * of values, which the tests walk by kind, member and text. Comparing the packaged files with the
 * host code's constants makes a change to only one side fail here.
 */
#include "host/doctor/PropertyList.h"

#include <gtest/gtest.h>

#include <string>

#include "host/doctor/ExtensionFacts.h"
#include "tests/support/FileContent.h"

namespace skiffwise {
namespace {

using Kind = PropertyListValue::Kind;

TEST(PropertyListTest, ReadsThePackagedEntitlements) {
  const auto list = parsePropertyList(fileContent(SKIFFWISE_ENTITLEMENTS_FILE).value());
  // ASSERT rather than EXPECT, because the lines below dereference the result.
  ASSERT_TRUE(list);
  ASSERT_EQ(list->kind, Kind::dictionary);
  // Compares the complete key list in document order, so an added, missing or moved entitlement
  // fails.
  EXPECT_EQ(list->keys, (std::vector<std::string>{std::string(kSandboxEntitlement),
                                                  std::string(kHomeReadWriteEntitlement)}));
  const auto* sandbox = list->member(kSandboxEntitlement);
  ASSERT_NE(sandbox, nullptr);
  EXPECT_EQ(sandbox->kind, Kind::boolean);
  EXPECT_TRUE(sandbox->boolean);
  const auto* exception = list->member(kHomeReadWriteEntitlement);
  ASSERT_NE(exception, nullptr);
  // Exactly one path may be excepted; the size check also has to pass before front() is used.
  ASSERT_EQ(exception->values.size(), 1u);
  EXPECT_EQ(exception->values.front().text, exchangeDirectoryException());
}

TEST(PropertyListTest, ReadsThePackagedPropertyList) {
  const auto list = parsePropertyList(fileContent(SKIFFWISE_INFO_PLIST_IN).value());
  ASSERT_TRUE(list);
  const auto* extension = list->member("NSExtension");
  ASSERT_NE(extension, nullptr);
  ASSERT_NE(extension->member("NSExtensionPrincipalClass"), nullptr);
  EXPECT_EQ(extension->member("NSExtensionPrincipalClass")->text, kPrincipalClassName);
  EXPECT_EQ(extension->member("NSExtensionPointIdentifier")->text, kFinderSyncExtensionPoint);
}

// Each document's first string, wherever it stands.
TEST(PropertyListTest, ToleratesWhatToolsPutAroundAndInsideIt) {
  // The binary header is built with an explicit length of 8 because its zero bytes would otherwise
  // end the string early. In the references row, &#65; and &#x42; become A and B, while &#233; is
  // expected to stay as written.
  const struct {
    const char* name;
    std::string document;
    std::string text;
  } cases[] = {
      {"a binary header before it",
       std::string("\xfa\xde\x71\x71\x00\x00\x01\x2a", 8) +
           "<?xml version=\"1.0\"?><plist><string>a</string></plist>",
       "a"},
      {"comments and a doctype",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n<!-- a > "
       "b -->"
       "<plist version=\"1.0\">\n  <string>a</string>\n</plist>\n",
       "a"},
      {"references", "<plist><string>&lt;a &amp; b&gt; &quot;&apos;&#65;&#x42;&#233;</string></plist>",
       "<a & b> \"'AB&#233;"},
      {"an empty string", "<plist><array><string/><string></string></array></plist>", ""},
      {"a dictionary among values",
       "<plist><array><dict/><true></true><integer>1</integer><data>AA==</data><string>x</string></array></"
       "plist>",
       "x"},
  };
  for (const auto& document : cases) {
    SCOPED_TRACE(document.name);
    const auto list = parsePropertyList(document.document);
    ASSERT_TRUE(list);
    // The loop goes down through the last value of each array, so a row must put its string last
    // and hold no empty array. In the dictionary row the string is the fifth of five values; a
    // string directly under plist needs no step.
    const PropertyListValue* value = &*list;
    while (value->kind == Kind::array) value = &value->values.back();
    EXPECT_EQ(value->kind, Kind::string);
    EXPECT_EQ(value->text, document.text);
  }
}

TEST(PropertyListTest, RefusesWhatIsNotOne) {
  std::string deep;
  // Makes 700,000 characters of nested arrays that never close. A parser that recursed once per
  // level without a bound could exhaust the stack here instead of returning a refusal.
  for (int i = 0; i < 100000; ++i) deep += "<array>";
  // Most rows break one rule, such as a key without a value, a value without a key, a mismatched
  // end tag or a reference lacking its semicolon.
  const std::string documents[] = {
      "",
      "<plist>",
      "<plist></plist>",
      "<plist><dict><key>a</key></dict></plist>",
      "<plist><dict><string>a</string></dict></plist>",
      "<plist><string>a</data></plist>",
      "<plist><unknown/></plist>",
      "<plist><string>a &amp b</string></plist>",
      "<plist><string>&#xZZ;</string></plist>",
      "<plist><array><string>ab",
      "<plist><true>x</true></plist>",
      "<plist><string>a</string>",
      "<plist>" + deep,
  };
  // The cut to 80 characters keeps a failure message readable for the deeply nested document.
  for (const auto& document : documents) EXPECT_FALSE(parsePropertyList(document)) << document.substr(0, 80);
}

}  // namespace
}  // namespace skiffwise
