#pragma once

#include <cstdint>

namespace skiffwise::nautilus {

// Where a chosen item goes: the extension object of the menu that holds
// the item. A GObject owns it, and each item that chooses holds a
// reference on that object, so it lives while any of the menu's items do.
class ChoiceTarget {
 public:
  ChoiceTarget() = default;
  ChoiceTarget(const ChoiceTarget&) = delete;
  ChoiceTarget& operator=(const ChoiceTarget&) = delete;
  virtual ~ChoiceTarget() = default;

  // Never throws: it runs inside Nautilus's signal emission.
  virtual void choose(std::int64_t tag) noexcept = 0;
};

}  // namespace skiffwise::nautilus
