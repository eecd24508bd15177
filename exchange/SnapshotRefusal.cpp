/*
 * Puts the refusal's words together in reading order: position, member path if there is one,
 * reason, and then whatever was found and the member concerned.
 */
#include "exchange/SnapshotRefusal.h"

namespace skiffwise {

std::string SnapshotRefusal::description() const {
  std::string text = "line " + std::to_string(line_) + ", column " + std::to_string(column_) + ": ";
  if (!path_.empty()) {
    for (std::size_t i = 0; i < path_.size(); ++i) {
      const Step& step = path_[i];
      if (step.member.empty()) {
        text += '[' + std::to_string(step.index) + ']';
      } else {
        // Only a member after another step takes a dot.
        if (i > 0) text += '.';
        text += step.member;
      }
    }
    text += ": ";
  }
  text += reason_;
  if (found_ != nullptr) text += found_;
  if (!member_.empty()) {
    text += " \"";
    text += member_;
    text += '"';
  }
  return text;
}

}  // namespace skiffwise
