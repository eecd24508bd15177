#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiffwise {

// A value of an XML property list, as far as the doctor looks into one.
struct PropertyListValue {
  enum class Kind { dictionary, array, string, boolean, other };
  Kind kind = Kind::other;
  // A string's text; for other kinds (integer, date, data...) the element's
  // name.
  std::string text;
  bool boolean = false;
  // A dictionary's keys in order, each with the value of the same index.
  std::vector<std::string> keys;
  // A dictionary's values, or an array's items.
  std::vector<PropertyListValue> values;

  // The dictionary's value for key, or none.
  [[nodiscard]] const PropertyListValue* member(std::string_view key) const;
};

// The XML property list in text, whatever precedes its "<?xml" or "<plist"
// (codesign once put a binary header there); none when it is not one.
[[nodiscard]] std::optional<PropertyListValue> parsePropertyList(std::string_view text);

}  // namespace skiffwise
