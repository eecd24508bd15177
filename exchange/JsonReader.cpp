/*
 * Checks one JSON text from start to end and reports its structure, names and scalars to a handler
 * as they are met. Open containers lie on an explicit stack, so nesting costs no recursion:
 * readValue goes down to the next scalar or empty container, and the loop in readDocument handles
 * what follows it. The first syntax error or refusal by the handler ends the reading and becomes
 * the JsonError.
 */
#include "exchange/JsonReader.h"

#include <string>
#include <vector>

#include "exchange/JsonScanner.h"

namespace skiffwise {

namespace {

class Reader : private json::Scanner {
 public:
  Reader(std::string_view text, JsonHandler& handler)
      : Scanner(text.data(), text.size()), handler_(handler) {}

  std::optional<JsonError> run() {
    if (readDocument()) return std::nullopt;
    return JsonError{fault().line, fault().column(), reason()};
  }

 private:
  bool readDocument() {
    skipWhiteSpace();
    if (!readValue()) return false;
    // Each turn starts just after a complete value. In [1,[2]] the first readValue takes 1, the
    // comma leads to a second that opens the inner array and takes 2, and two turns then close
    // both arrays.
    while (!containers_.empty()) {
      skipWhiteSpace();
      const char opener = containers_.back();
      if (atEnd()) return fail(in_, "the text ends inside a container");
      const char c = peek();
      if (c == ',') {
        ++in_;
        skipWhiteSpace();
        // A comma commits to another member, so {"a":1,} fails here at the brace.
        if (opener == '{' && !readKey()) return false;
        if (!readValue()) return false;
      } else if ((opener == '{' && c == '}') || (opener == '[' && c == ']')) {
        ++in_;
        if (!closeContainer()) return false;
      } else {
        return fail(in_, opener == '{' ? "expected ',' or '}'" : "expected ',' or ']'");
      }
    }
    skipWhiteSpace();
    if (!atEnd()) return fail(in_, "text after the top-level value");
    return true;
  }

  // Reads a scalar whole, or opens a container and reads up to its first
  // value, so that the loop above only ever resumes after a value.
  bool readValue() {
    while (true) {
      if (atEnd()) return fail(in_, "expected a value");
      const char c = peek();
      if (c == '{' || c == '[') {
        if (!enter()) return false;
        containers_.push_back(c);
        if (!(c == '{' ? handler_.objectStart() : handler_.arrayStart())) return refuse(in_);
        skipWhiteSpace();
        // An empty container counts as a complete value and is closed here, since the loop in
        // readDocument accepts a closer only after a value.
        if (nextIs(c == '{' ? '}' : ']')) {
          ++in_;
          return closeContainer();
        }
        if (c == '{' && !readKey()) return false;
        continue;
      }
      return takeScalar();
    }
  }

  bool closeContainer() {
    const char opener = containers_.back();
    containers_.pop_back();
    leave();
    return (opener == '{' ? handler_.objectEnd() : handler_.arrayEnd()) || refuse(in_);
  }

  bool readKey() {
    if (!nextIs('"')) return fail(in_, "expected a member name");
    ++in_;
    std::string_view name;
    if (!readString(scratch_, name)) return false;
    return handler_.key(name) ? passColon() : refuse(in_);
  }

  bool takeScalar() {
    // readScalar moves in_, so the start is kept for a refusal to point at: in [1, true] a refused
    // true is reported at offset 4.
    const std::size_t start = in_;
    Scalar scalar;
    if (!readScalar(scratch_, scalar)) return false;
    bool taken = false;
    switch (scalar.kind) {
      case Scalar::Kind::string:
        taken = handler_.string(scalar.text);
        break;
      case Scalar::Kind::boolean:
        taken = handler_.boolean(scalar.truth);
        break;
      case Scalar::Kind::null:
        taken = handler_.null();
        break;
      case Scalar::Kind::number:
        // The handler learns that a number stood here, but is not given its value.
        taken = handler_.number();
        break;
    }
    return taken || refuse(start);
  }

  // The handler stops the reading at offset, for its own reason.
  bool refuse(std::size_t offset) {
    // Kept in a member because fail receives a bare pointer, and run asks for the reason only
    // after this call has returned.
    refusal_ = handler_.failureReason();
    return fail(offset, refusal_.c_str());
  }

  JsonHandler& handler_;
  std::vector<char> containers_;
  std::string scratch_;
  std::string refusal_;
};

}  // namespace

std::optional<JsonError> readJson(std::string_view text, JsonHandler& handler) {
  return Reader(text, handler).run();
}

}  // namespace skiffwise
