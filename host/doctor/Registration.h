#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/doctor/CheckLine.h"
#include "host/doctor/Tools.h"

namespace skiffwise {

// One registered copy of the extension, as "pluginkit -m -v" shows it.
struct RegisteredCopy {
  // The user's election, pluginkit's first column.
  enum class Election {
    use,         // "+"
    ignore,      // "-"
    debug,       // "!": in use, for debugging
    superseded,  // "=": another copy is used
    unknown,     // "?"
    none,        // a space: nobody has chosen yet
  };
  Election election = Election::none;
  // Where the bundle is; empty when the line shows none.
  std::string path;
};

// Every copy named identifier in pluginkit's output, in its order; none when
// it says "(no matches)" or names no such copy.
[[nodiscard]] std::vector<RegisteredCopy> registeredCopiesIn(std::string_view output,
                                                             std::string_view identifier);

// Whether the extension is registered, at bundle alone when there is one,
// and in use. With fix, registers the bundle and elects the extension as
// needed, and looks again; it never removes a registration.
void checkRegistration(const std::optional<std::string>& bundle, const std::string& identifier, bool fix,
                       const Tools& tools, const CheckReport& report);

}  // namespace skiffwise
