#include "bench/support/OnDemandRecords.h"

#include <simdjson.h>

#include <memory>
#include <string_view>

#include "bench/support/ComparisonKernel.h"

namespace skiffwise::bench {

namespace ondemand = simdjson::ondemand;

struct OnDemandRecords::Parser {
  // padded_string copies text and adds the spare bytes that simdjson may read past the end, so the
  // caller's text need not outlive the constructor.
  explicit Parser(std::string_view text) : document(text) {}
  simdjson::padded_string document;
  ondemand::parser parser;
};

namespace {

// Appends the nodes of array and all their descendants; count is the
// number of nodes in array itself.
bool fillNodes(ondemand::array array, std::vector<Record>& records, std::uint32_t& count) {
  for (auto element : array) {
    ondemand::object object;
    if (element.get_object().get(object) != simdjson::SUCCESS) return false;
    // The node is kept by index, not by reference, because the recursion below appends to records
    // and may move its storage.
    const std::size_t index = records.size();
    records.emplace_back();
    unsigned seen = 0;
    for (auto field : object) {
      std::string_view key;
      if (field.unescaped_key().get(key) != simdjson::SUCCESS) return false;
      unsigned bit = 0;
      if (key == "name") {
        bit = 1;
        if (field.value().get_string().get(records[index].name) != simdjson::SUCCESS) return false;
      } else if (key == "path") {
        bit = 2;
        if (field.value().get_string().get(records[index].path) != simdjson::SUCCESS) return false;
      } else if (key == "children") {
        bit = 4;
        ondemand::array children;
        std::uint32_t childCount = 0;
        if (field.value().get_array().get(children) != simdjson::SUCCESS ||
            !fillNodes(children, records, childCount))
          return false;
        records[index].children = childCount;
      } else {
        continue;
      }
      // A second name, path or children finds its bit already set. A node with only name and path
      // ends with seen at 3, which the test for 7 below refuses.
      if ((seen & bit) != 0) return false;
      seen |= bit;
    }
    if (seen != 7) return false;
    // All that was appended since index lies below this node: with index 4 and 10 records now,
    // that is 5 descendants.
    records[index].descendants = static_cast<std::uint32_t>(records.size() - index - 1);
    ++count;
  }
  return true;
}

}  // namespace

// The parser allocates its stage 1 at the first fill.
OnDemandRecords::OnDemandRecords(std::string_view document) : parser_(std::make_unique<Parser>(document)) {
  useComparisonKernel();
}

OnDemandRecords::~OnDemandRecords() = default;

bool OnDemandRecords::fill() {
  // Clearing keeps the capacity, so a repeated fill reuses the storage. After a false return the
  // records may hold part of the nodes.
  records_.clear();
  ondemand::document document;
  if (parser_->parser.iterate(parser_->document).get(document) != simdjson::SUCCESS) return false;
  ondemand::object root;
  if (document.get_object().get(root) != simdjson::SUCCESS) return false;
  bool generated = false;
  bool roots = false;
  for (auto field : root) {
    std::string_view key;
    if (field.unescaped_key().get(key) != simdjson::SUCCESS) return false;
    if (key == "generated") {
      std::string_view text;
      // The date is taken as it stands; the reader's check of its form is
      // a few dozen operations a document.
      if (generated || field.value().get_string().get(text) != simdjson::SUCCESS) return false;
      generated = true;
    } else if (key == "roots") {
      ondemand::array array;
      std::uint32_t count = 0;
      // roots is tested first, so that a second roots member is refused before any of its nodes
      // are appended.
      if (roots || field.value().get_array().get(array) != simdjson::SUCCESS ||
          !fillNodes(array, records_, count))
        return false;
      roots = true;
    }
  }
  // This simdjson cannot tell text after the value; the reader refuses it.
  return generated && roots;
}

const char* OnDemandRecords::implementation() { return SIMDJSON_STRINGIFY(SIMDJSON_BUILTIN_IMPLEMENTATION); }

}  // namespace skiffwise::bench
