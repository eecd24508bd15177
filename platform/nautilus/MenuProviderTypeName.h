#pragma once

#include <string_view>

namespace skiffwise {

// The GType name under which the module registers its menu provider. Two
// modules that register it make Nautilus show no entry at all, so the
// doctor looks for it in every module of the extension folder.
inline constexpr std::string_view kMenuProviderTypeName = "SkiffwiseMenuProvider";

}  // namespace skiffwise
