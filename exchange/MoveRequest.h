#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace skiffwise {

struct MoveRequest {
  std::string op;
  std::string dest;
  std::vector<std::string> sources;

  friend bool operator==(const MoveRequest&, const MoveRequest&) = default;
};

// Where and why reading a request stopped, for diagnosis only.
struct Unreadable {
  std::string description;
};

// The compact form of the platform's JSON encoder at its default settings,
// members in the order "op", "dest", "sources". None when a text is not
// UTF-8.
[[nodiscard]] std::optional<std::string> writeMoveRequest(const MoveRequest& request);

// Its members so, without the braces, at the end of out: false when a text
// is not UTF-8 (out then holds part of them).
[[nodiscard]] bool appendMoveRequestMembers(std::string& out, const MoveRequest& request);

// A whole request, or unreadable; never a part of one.
[[nodiscard]] std::variant<MoveRequest, Unreadable> readMoveRequest(std::string_view document);

}  // namespace skiffwise
