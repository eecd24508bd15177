/*
 * Gives the same document to skiffwise::readSnapshot and to the oracle's reader and aborts where
 * they differ. The verdicts are compared first, then the dates, then the trees through sameTree,
 * so the contents are looked at only when both readers accepted.
 */
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "exchange/Snapshot.h"
#include "fuzz/oracle/OracleSnapshot.h"

namespace {

using skiffwise::Snapshot;
namespace oracle = skiffwise::oracle;

[[noreturn]] void finding(const char* what) {
  std::fprintf(stderr, "snapshot_differential_fuzzer: %s\n", what);
  std::abort();
}

}  // namespace

// The flat reader and the reader it replaced agree on every document: both
// read it, to the same records, or both refuse it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  const auto flat = skiffwise::readSnapshot(document);
  const auto owned = oracle::readSnapshot(document);
  const auto* snapshot = std::get_if<Snapshot>(&flat);
  if ((snapshot != nullptr) != owned.has_value()) {
    // The oracle returns no reason for a refusal, so only the flat reader's can be printed.
    if (const auto* refusal = std::get_if<skiffwise::SnapshotRefusal>(&flat)) {
      std::fprintf(stderr, "flat: %s\n", refusal->description().c_str());
    }
    finding(owned ? "the flat reader refuses what the oracle reads"
                  : "the flat reader reads what the oracle refuses");
  }
  // The verdicts agree here, so a null snapshot means both refused, and owned holds a value below.
  if (snapshot == nullptr) return 0;
  if (snapshot->generated() != owned->generated) finding("the dates differ");
  if (!oracle::sameTree(snapshot->roots(), owned->roots)) finding("the trees differ");
  return 0;
}
