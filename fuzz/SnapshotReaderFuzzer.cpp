/*
 * Reads arbitrary bytes as a snapshot, writes what was read and reads that again; the two
 * snapshots must be equal. A refusal of the input is a valid outcome, but it must carry a
 * description. The one excuse for a failed writing is a date that formatDateTime cannot express.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "exchange/DateTime.h"
#include "exchange/Snapshot.h"

namespace {

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "snapshot_reader_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace skiffwise;
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto result = readSnapshot(document);
  if (const auto* refusal = std::get_if<SnapshotRefusal>(&result)) {
    if (refusal->description().empty()) finding("refused without a description");
    return 0;
  }
  const Snapshot& snapshot = std::get<Snapshot>(result);

  const auto written = writeSnapshot(snapshot);
  // For example, 9999-12-31T23:30:00-01:00 is half past midnight UTC on the first day of year
  // 10000.
  if (!written) {
    // An offset can move the instant past year 0000 or 9999, which the UTC form cannot carry.
    if (!formatDateTime(snapshot.generated())) return 0;
    finding("a snapshot that was read cannot be written");
  }
  const auto reread = readSnapshot(*written);
  if (const auto* refusal = std::get_if<SnapshotRefusal>(&reread)) {
    std::fprintf(stderr, "%s\n", refusal->description().c_str());
    finding("a written snapshot does not read back");
  }
  if (std::get<Snapshot>(reread) != snapshot) finding("a written snapshot reads back different");
  return 0;
}
