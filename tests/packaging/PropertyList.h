#pragma once

#include <map>
#include <optional>
#include <string>

namespace skiffwise {

// A property list flattened to one entry per element, so that a test can
// compare a whole file at once. Keys are paths: "" for the top element,
// "Key" below it, "Key/Inner" or "Key/0" further down. Values are "dict",
// "array", "true", "false" or "string:" followed by the text.
using PropertyList = std::map<std::string, std::string>;

// None when the file is not well-formed XML, or not a property list made of
// exactly those elements, or when a dictionary repeats a key.
std::optional<PropertyList> readPropertyList(const std::string& file);

}  // namespace skiffwise
