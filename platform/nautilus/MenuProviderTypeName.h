#pragma once

#include <string_view>

namespace skiffwise {

// The GType name under which the module registers its menu provider. With
// two modules that register it Nautilus shows the entry of one of them,
// whichever it loads first, so the doctor looks for it in every module of
// the extension folder: the module hands GLib this very text, which
// stripping keeps.
inline constexpr std::string_view kMenuProviderTypeName = "SkiffwiseMenuProvider";

}  // namespace skiffwise
