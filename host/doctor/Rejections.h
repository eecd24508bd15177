#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/doctor/CheckLine.h"
#include "host/doctor/Tools.h"

namespace skiffwise {

// The system log's predicate for the plug-in daemon's lines that name the
// bundle (when there is one) or the identifier.
[[nodiscard]] std::string rejectionPredicate(const std::optional<std::string>& bundle,
                                             std::string_view identifier);

// The lines of "log show" output in which the plug-in daemon turned the
// extension down: those naming it, with words of refusal.
[[nodiscard]] std::vector<std::string> rejectionLines(std::string_view output,
                                                      const std::optional<std::string>& bundle,
                                                      std::string_view identifier);

// The rejections of the last hour, printed under their failure.
void checkRejections(const std::optional<std::string>& bundle, const std::string& identifier,
                     const Tools& tools, const CheckReport& report);

}  // namespace skiffwise
