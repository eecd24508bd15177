/*
 * Finds the top-level "generated" string by running readJson with a handler that tracks only the
 * depth and whether that member's value comes next. Returning false from string ends the reading
 * once the text is found.
 */
#include "host/GeneratedText.h"

#include <cstddef>

#include "exchange/JsonReader.h"

namespace skiffwise {

namespace {

// Stops at the first top-level "generated" string; the rest of the document
// is never looked at.
class GeneratedHandler final : public JsonHandler {
 public:
  std::optional<std::string> text;

  bool objectStart() override { return enter(); }
  bool arrayStart() override { return enter(); }
  bool objectEnd() override { return leave(); }
  bool arrayEnd() override { return leave(); }
  bool key(std::string_view name) override {
    // In {"a":{"generated":"x"},"generated":"y"} the first match lies at depth 2 and is passed
    // over, so y is found.
    atGenerated_ = depth_ == 1 && name == "generated";
    return true;
  }
  bool string(std::string_view value) override {
    if (!atGenerated_) return true;
    text = std::string(value);
    return false;
  }
  bool number() override { return scalar(); }
  bool boolean(bool) override { return scalar(); }
  bool null() override { return scalar(); }
  std::string failureReason() const override { return "found"; }

 private:
  bool enter() {
    atGenerated_ = false;
    ++depth_;
    return true;
  }
  bool leave() {
    --depth_;
    return true;
  }
  bool scalar() {
    atGenerated_ = false;
    return true;
  }

  std::size_t depth_ = 0;
  bool atGenerated_ = false;
};

}  // namespace

std::optional<std::string> generatedText(std::string_view document) {
  GeneratedHandler handler;
  // The result is dropped because the deliberate stop counts as a failure too; text alone tells
  // whether the member was found.
  static_cast<void>(readJson(document, handler));
  return handler.text;
}

}  // namespace skiffwise
