#pragma once

#include <string_view>

namespace skiffwise {

// Fixed when the extension is built: the bundle identifier of the
// application that embeds it, and the extension's own, which is also its
// code-signing identifier.
inline constexpr std::string_view kHostBundleIdentifier = SKIFFWISE_HOST_BUNDLE_IDENTIFIER;
inline constexpr std::string_view kExtensionBundleIdentifier = SKIFFWISE_HOST_BUNDLE_IDENTIFIER ".sync";

}  // namespace skiffwise
