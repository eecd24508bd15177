/*
 * Checks the round trip of move requests: the input is read, written and read again, and a failure
 * after the first reading aborts, which makes the fuzzer keep the input. Input that does not read
 * as a request ends the run.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "exchange/MoveRequest.h"

namespace {

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "move_request_reader_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

// Whatever reads as a request encodes, and the encoding reads back equal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skiffwise;
  const auto result = readMoveRequest(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto* request = std::get_if<MoveRequest>(&result);
  if (request == nullptr) return 0;
  const auto encoded = writeMoveRequest(*request);
  if (!encoded) finding("a request that was read cannot be encoded");
  const auto reread = readMoveRequest(*encoded);
  const auto* again = std::get_if<MoveRequest>(&reread);
  if (again == nullptr) finding("an encoded request does not read back");
  // Compared as values: the encoding need not have the same bytes as the input.
  if (*again != *request) finding("an encoded request reads back different");
  return 0;
}
