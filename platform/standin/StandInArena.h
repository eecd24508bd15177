#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Menu.h"

namespace skiffwise {

// The memory of the stand-in's menu trees: items, menus, their titles and a
// hold on each image they show, in a few large chunks. It goes as a whole
// when the last object made from it that no menu holds is dropped, which
// for a built menu is the returned menu.
class StandInArena {
 public:
  // current is the platform's pointer to the arena it makes objects from,
  // which the arena clears when it goes.
  explicit StandInArena(StandInArena*& current) : current_(&current) {}
  StandInArena(const StandInArena&) = delete;
  StandInArena& operator=(const StandInArena&) = delete;

  // Room for an object, never given back on its own.
  [[nodiscard]] void* allocate(std::size_t size, std::size_t alignment);
  [[nodiscard]] std::string_view copy(std::string_view text);
  // Holds image for as long as the arena lives: one count for a run of
  // items that show the same one.
  [[nodiscard]] const Image* hold(const std::shared_ptr<const Image>& image);

  // An object made from the arena that no menu holds yet, and one dropped
  // or now held by a menu.
  void take() { ++holders_; }
  void release();

  // The platform is gone; the arena lives on while it holds objects.
  void detach();

 private:
  ~StandInArena();

  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t chunkSize_ = std::size_t{64} << 10;
  std::vector<std::shared_ptr<const Image>> images_;
  std::size_t holders_ = 0;
  StandInArena** current_;
};

}  // namespace skiffwise
