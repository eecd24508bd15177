#pragma once

#include <string_view>

namespace skiffwise {

// Fixed when the extension is built: the bundle identifier of the
// application that embeds it.
inline constexpr std::string_view kHostBundleIdentifier = SKIFFWISE_HOST_BUNDLE_IDENTIFIER;

}  // namespace skiffwise
