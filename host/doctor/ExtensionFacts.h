#pragma once

#include <string>
#include <string_view>

#include "exchange/ExchangeDirectory.h"
#include "exchange/HostBundleIdentifier.h"

namespace skiffwise {

// What the extension bundle must be for the system to load it into Finder,
// as packaging/ builds it.
inline constexpr std::string_view kExtensionBundleName = "SkiffwiseSync.appex";
inline constexpr std::string_view kFinderSyncExtensionPoint = "com.apple.FinderSync";
inline constexpr std::string_view kPrincipalClassName = "SkiffwiseSyncExtension";
inline constexpr std::string_view kSandboxEntitlement = "com.apple.security.app-sandbox";
inline constexpr std::string_view kHomeReadWriteEntitlement =
    "com.apple.security.temporary-exception.files.home-relative-path.read-write";

// The one home-relative path that the sandbox opens: the exchange directory.
[[nodiscard]] inline std::string exchangeDirectoryException() {
  return "/" + std::string(kMacExchangeDirectoryBelowHome) + "/";
}

}  // namespace skiffwise
