/*
 * Feeds arbitrary bytes to readJson and aborts when it accepts something it should not. AcceptAll
 * refuses nothing itself, so the verdict is the reader's own, while its stack checks the order of
 * the container events. What the reader accepts is then parsed by simdjson, which must accept it
 * too. Input that the reader refuses is not compared.
 */
#include <simdjson.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "exchange/JsonReader.h"
#include "fuzz/NumberMask.h"

namespace {

using skiffwise::kMaxJsonDepth;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "json_reader_fuzzer: %s\n", what);
  std::abort();
}

// Accepts every event, but checks that the containers nest properly and no
// deeper than the reader's bound.
class AcceptAll final : public skiffwise::JsonHandler {
 public:
  bool objectStart() override { return open('{'); }
  bool objectEnd() override { return close('{'); }
  bool arrayStart() override { return open('['); }
  bool arrayEnd() override { return close('['); }
  bool key(std::string_view) override { return true; }
  bool string(std::string_view) override { return true; }
  bool number() override { return true; }
  bool boolean(bool) override { return true; }
  bool null() override { return true; }
  std::string failureReason() const override { return {}; }

  bool balanced() const { return open_.empty(); }

 private:
  bool open(char kind) {
    // Pushed before the check, so exactly kMaxJsonDepth open containers pass and one more is a
    // finding.
    open_.push_back(kind);
    if (open_.size() > kMaxJsonDepth) finding("containers nested beyond the bound");
    return true;
  }
  bool close(char kind) {
    if (open_.empty() || open_.back() != kind) finding("a container end without its start");
    open_.pop_back();
    return true;
  }

  std::vector<char> open_;
};

simdjson::dom::parser& referenceParser() {
  // Static, so that the buffers and the depth bound are set up at the first call and reused for
  // later inputs.
  static simdjson::dom::parser parser = [] {
    simdjson::dom::parser p;
    // simdjson counts the document itself as one level.
    if (p.allocate(1 << 16, kMaxJsonDepth + 1) != simdjson::SUCCESS) finding("simdjson cannot allocate");
    return p;
  }();
  return parser;
}

simdjson::error_code referenceError(std::string_view json) {
  // simdjson may read some bytes past the end of its input, so the text is copied into a string
  // with the padding it needs.
  const simdjson::padded_string padded(json);
  return referenceParser().parse(padded).error();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  AcceptAll handler;
  if (skiffwise::readJson(json, handler)) return 0;
  if (!handler.balanced()) finding("accepted with containers left open");

  simdjson::error_code error = referenceError(json);
  // The grammar allows numbers such as 1e999 that simdjson cannot represent. That error also hides
  // whatever else is wrong, hence the second parse with each number masked.
  if (error == simdjson::NUMBER_ERROR || error == simdjson::NUMBER_OUT_OF_RANGE) {
    const auto masked = skiffwise::maskNumbers(json);
    if (!masked) finding("accepted a malformed number");
    error = referenceError(*masked);
  }
  if (error != simdjson::SUCCESS) {
    std::fprintf(stderr, "simdjson: %s\n", simdjson::error_message(error));
    finding("accepted what simdjson finds malformed");
  }
  return 0;
}
