/*
 * Presents a copy of bytes as a regular file with equal statuses before and after reading.
 */
#include "host/WholeFileOf.h"

namespace skiffwise {

WholeFile wholeFileOf(std::string_view bytes) {
  WholeFile whole;
  whole.bytes = ByteBuffer::copyOf(bytes);
  whole.opened.kind = FileKind::regular;
  whole.opened.size = bytes.size();
  whole.afterRead = whole.opened;
  return whole;
}

}  // namespace skiffwise
