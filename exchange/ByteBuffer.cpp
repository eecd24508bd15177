#include "exchange/ByteBuffer.h"

namespace skiffwise {

void ByteBuffer::shrink(std::size_t size) {
  if (size >= size_) return;
  // Should realloc fail, the larger block serves as well.
  if (void* smaller = std::realloc(block_, size == 0 ? 1 : size)) block_ = static_cast<char*>(smaller);
  size_ = size;
}

}  // namespace skiffwise
