#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "exchange/JsonText.h"

namespace skiffwise {

// Receives the values of a JSON text in document order. A callback returns
// false to stop reading; failureReason() then says why. The views that
// key() and string() receive live only for the call: a handler that keeps
// a text copies it.
class JsonHandler {
 public:
  virtual ~JsonHandler() = default;
  virtual bool objectStart() = 0;
  virtual bool objectEnd() = 0;
  virtual bool arrayStart() = 0;
  virtual bool arrayEnd() = 0;
  virtual bool key(std::string_view name) = 0;
  virtual bool string(std::string_view text) = 0;
  // Numbers are checked against the grammar only, never converted.
  virtual bool number() = 0;
  virtual bool boolean(bool value) = 0;
  virtual bool null() = 0;
  virtual std::string failureReason() const = 0;
};

struct JsonError {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string reason;

  // "line 1, column 7: invalid literal", or, in the handler's words,
  // "line 1, column 9: dest: expected a string, found a number"
  [[nodiscard]] std::string description() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason;
  }
};

// Reads exactly one RFC 8259 text in UTF-8, surrounded at most by white
// space, without recursion. Strings reach the handler with escapes decoded.
[[nodiscard]] std::optional<JsonError> readJson(std::string_view text, JsonHandler& handler);

}  // namespace skiffwise
