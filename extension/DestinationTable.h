#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skiffwise {

// The destination paths by tag, all in one text with the end of each, so
// that filling the table for a menu allocates twice, not once a path.
class DestinationTable {
 public:
  // Empties the table and makes room for count paths of bytes in all.
  void startOver(std::size_t count, std::size_t bytes);
  void clear();
  // The tag under which path now stands.
  std::size_t add(std::string_view path);

  [[nodiscard]] std::size_t size() const { return ends_.size(); }
  // The path under tag. Throws std::out_of_range for a tag past the last,
  // so that one that the caller failed to check reads nothing.
  [[nodiscard]] std::string_view at(std::size_t tag) const;

 private:
  std::string text_;
  std::vector<std::size_t> ends_;
};

}  // namespace skiffwise
