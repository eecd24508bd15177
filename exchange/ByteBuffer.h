#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

namespace skiffwise {

// Bytes in one malloc'd block, never zero-filled, so that a reader may take
// the block over instead of copying it.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  // Takes over block, which malloc gave and which holds size bytes.
  ByteBuffer(char* block, std::size_t size) : block_(block), size_(size) {}

  // A buffer of its own holding a copy of bytes; throws std::bad_alloc.
  [[nodiscard]] static ByteBuffer copyOf(std::string_view bytes) {
    ByteBuffer copy;
    copy.block_.reset(static_cast<char*>(std::malloc(bytes.empty() ? 1 : bytes.size())));
    if (!copy.block_) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(copy.block_.get(), bytes.data(), bytes.size());
    copy.size_ = bytes.size();
    return copy;
  }

  [[nodiscard]] const char* data() const { return block_.get(); }
  [[nodiscard]] char* data() { return block_.get(); }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::string_view view() const { return {block_.get(), size_}; }

  // The block, now the caller's to free().
  [[nodiscard]] char* release() {
    size_ = 0;
    return block_.release();
  }

 private:
  struct Free {
    void operator()(char* block) const { std::free(block); }
  };
  std::unique_ptr<char, Free> block_;
  std::size_t size_ = 0;
};

}  // namespace skiffwise
