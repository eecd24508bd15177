#pragma once

#include <string>
#include <string_view>

namespace skiffwise {

// A name or path as a line for people shows it, in both tools: nothing in
// it can end the line, drive the terminal or turn the text around. C0
// controls and DEL become \x and two hex digits ("\x1b"), as does each byte
// that is not UTF-8 ("\xff"); C1 controls, the bidirectional controls and
// the line and paragraph separators become \u and four ("\u202e"); a
// backslash is doubled. So every backslash shown starts one of these three.
[[nodiscard]] std::string printableText(std::string_view text);

}  // namespace skiffwise
