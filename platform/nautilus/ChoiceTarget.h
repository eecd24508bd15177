#pragma once

#include <cstdint>

namespace skiffwise::nautilus {

// Where a chosen item goes: the extension object of the menu that holds
// the item. Each selectable item of that menu holds it, so it lives as
// long as the menu it built. Nautilus makes and drops items on its main
// thread only, so the count needs no atomics.
class ChoiceTarget {
 public:
  ChoiceTarget() = default;
  ChoiceTarget(const ChoiceTarget&) = delete;
  ChoiceTarget& operator=(const ChoiceTarget&) = delete;

  // Never throws: it runs inside Nautilus's signal emission.
  virtual void choose(std::int64_t tag) noexcept = 0;

  void hold() noexcept { ++holds_; }
  // The last release deletes the target.
  void release() noexcept {
    if (--holds_ == 0) delete this;
  }

 protected:
  virtual ~ChoiceTarget() = default;

 private:
  // The maker's own hold.
  std::uint64_t holds_ = 1;
};

}  // namespace skiffwise::nautilus
