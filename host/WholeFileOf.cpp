#include "host/WholeFileOf.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace skiffwise {

WholeFile wholeFileOf(std::string_view bytes) {
  // One byte at least: malloc(0) may give none.
  auto* block = static_cast<char*>(std::malloc(bytes.size() + 1));
  if (block == nullptr) throw std::bad_alloc();
  ByteBuffer buffer(block, bytes.size());
  if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
  FileStatus status;
  status.kind = FileKind::regular;
  status.size = bytes.size();
  return {std::move(buffer), status, status};
}

}  // namespace skiffwise
