#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace skiffwise::bench {

// A node as the snapshot reader keeps it, in pre-order: its texts, how many
// nodes follow it as its descendants, and how many of those are children.
struct Record {
  std::string_view name;
  std::string_view path;
  std::uint32_t descendants = 0;
  std::uint32_t children = 0;
};

// simdjson On-Demand doing the snapshot reader's job: every node of one
// document into records, with the same required members and types. The
// texts lie in the parser's buffer until the next fill.
class OnDemandRecords {
 public:
  explicit OnDemandRecords(std::string_view document);
  ~OnDemandRecords();

  // False when the document is no snapshot.
  [[nodiscard]] bool fill();
  [[nodiscard]] const std::vector<Record>& records() const { return records_; }

  // The kernel that On-Demand is compiled for, its stage 2.
  [[nodiscard]] static const char* implementation();

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
  std::vector<Record> records_;
};

}  // namespace skiffwise::bench
