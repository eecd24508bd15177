#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skiffwise {

// What "codesign -d --verbose=2" shows of a signature.
struct SigningDetails {
  std::optional<std::string> identifier;
  // The code directory's flags as shown, e.g. "0x10000(runtime)".
  std::optional<std::string> flags;

  // Whether the flags hold the hardened runtime: by name where they are
  // named, else by the bit.
  [[nodiscard]] bool runtime() const;
};

// From codesign's lines "Identifier=..." and "CodeDirectory ... flags=...".
[[nodiscard]] SigningDetails signingDetailsIn(std::string_view output);

}  // namespace skiffwise
