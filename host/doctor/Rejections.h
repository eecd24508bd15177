#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/doctor/CheckLine.h"
#include "host/doctor/Tools.h"

namespace skiffwise {

// The system log's predicate for the plug-in daemon's messages that name
// the bundle's file name or the identifier (the daemon redacts identifiers,
// not paths), or the bundle when it has another name.
[[nodiscard]] std::string rejectionPredicate(const std::optional<std::string>& bundle,
                                             std::string_view identifier);

// The messages of "log show" output in which the plug-in daemon turned the
// extension down: those naming it, with words of refusal. A message that
// runs over several lines is kept whole, its lines joined by "\n".
[[nodiscard]] std::vector<std::string> rejectionsIn(std::string_view output,
                                                    const std::optional<std::string>& bundle,
                                                    std::string_view identifier);

// The rejections of the last hour, printed under their failure.
void checkRejections(const std::optional<std::string>& bundle, const std::string& identifier,
                     const Tools& tools, const CheckReport& report);

}  // namespace skiffwise
