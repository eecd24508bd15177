/*
 * Copies a JSON text in one pass with its numbers replaced by 0. Strings are copied whole, so
 * digits inside them stay, and each run of number characters must pass isNumber before it is
 * replaced.
 */
#include "fuzz/NumberMask.h"

#include <algorithm>

namespace skiffwise {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isNumberChar(char c) { return isDigit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Written apart from the reader's own scanner, so that both must agree.
bool isNumber(std::string_view token) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < token.size() && isDigit(token[i])) ++i;
    return i > start;
  };
  if (i < token.size() && token[i] == '-') ++i;
  // A leading 0 takes no more digits: 01 stops at index 1 and fails the final length test.
  if (i < token.size() && token[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < token.size() && token[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == token.size();
}

}  // namespace

std::optional<std::string> maskNumbers(std::string_view json) {
  std::string masked;
  masked.reserve(json.size());
  std::size_t i = 0;
  while (i < json.size()) {
    const char c = json[i];
    if (c == '"') {
      const std::size_t start = i++;
      while (i < json.size() && json[i] != '"') i += json[i] == '\\' ? 2 : 1;
      // An escape at the end can carry i past the size, which would put the next test and substr
      // out of step; the clamp ends the token at the last byte.
      i = std::min(i + 1, json.size());
      masked.append(json.substr(start, i - start));
    } else if (c == '-' || isDigit(c)) {
      const std::size_t start = i;
      while (i < json.size() && isNumberChar(json[i])) ++i;
      // The run is greedy, so 1-2 is one token and is refused.
      if (!isNumber(json.substr(start, i - start))) return std::nullopt;
      masked += '0';
    } else {
      masked += c;
      ++i;
    }
  }
  return masked;
}

}  // namespace skiffwise
