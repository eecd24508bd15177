#pragma once

#include <CLI/CLI.hpp>

namespace skiffwise {

// For an option or argument that names a file or folder, in either tool:
// the text becomes the path made absolute against the working directory,
// without "." or empty components (so without a final "/"); ".." is kept.
// An empty text, or a relative one when the working directory cannot be
// had (it was removed, say), is a bad argument, and the message says why.
[[nodiscard]] CLI::Validator absolutePathArgument();

}  // namespace skiffwise
