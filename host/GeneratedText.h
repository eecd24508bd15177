#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skiffwise {

// The text of the document's top-level "generated" member as written (its
// escapes decoded), which the records keep only as an instant; none when
// the document has no such string.
[[nodiscard]] std::optional<std::string> generatedText(std::string_view document);

}  // namespace skiffwise
