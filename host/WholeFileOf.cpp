#include "host/WholeFileOf.h"

namespace skiffwise {

WholeFile wholeFileOf(std::string_view bytes) {
  FileStatus status;
  status.kind = FileKind::regular;
  status.size = bytes.size();
  return {ByteBuffer::copyOf(bytes), status, status};
}

}  // namespace skiffwise
