/*
 * Stores paths back to back and finds each by the offsets where it and its predecessor end.
 */
#include "extension/DestinationTable.h"

namespace skiffwise {

void DestinationTable::startOver(std::size_t count, std::size_t bytes) {
  clear();
  text_.reserve(bytes);
  ends_.reserve(count);
}

void DestinationTable::clear() {
  text_.clear();
  ends_.clear();
}

std::size_t DestinationTable::add(std::string_view path) {
  text_.append(path);
  ends_.push_back(text_.size());
  return ends_.size() - 1;
}

std::string_view DestinationTable::at(std::size_t tag) const {
  const std::size_t end = ends_.at(tag);
  // With /a and /bc stored, ends_ holds 2 and 5, so tag 1 yields bytes 2 to 4.
  const std::size_t start = tag == 0 ? 0 : ends_[tag - 1];
  return std::string_view(text_).substr(start, end - start);
}

}  // namespace skiffwise
