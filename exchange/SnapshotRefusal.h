#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skiffwise {

// Where and why reading a snapshot stopped, for diagnosis only. The words
// are put together only when asked for, so that a refusal costs no more
// than a read.
class SnapshotRefusal {
 public:
  // A step of the member path: a member's name, or an array index.
  struct Step {
    std::string_view member;
    std::uint32_t index = 0;
  };

  // reason and found are static texts; member, when not empty, is a member
  // name that the reason speaks of. path is empty for a fault of the JSON
  // text itself.
  SnapshotRefusal(std::size_t line, std::size_t column, const char* reason, const char* found,
                  std::string_view member, std::vector<Step> path)
      : line_(line),
        column_(column),
        reason_(reason),
        found_(found),
        member_(member),
        path_(std::move(path)) {}

  // "line 3, column 14: roots[0].name: expected a string, found a number"
  [[nodiscard]] std::string description() const;

 private:
  std::size_t line_;
  std::size_t column_;
  const char* reason_;
  const char* found_;
  std::string_view member_;
  std::vector<Step> path_;
};

}  // namespace skiffwise
