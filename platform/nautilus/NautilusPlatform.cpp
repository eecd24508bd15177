/*
 * Gives the shared menu code its Nautilus side: menus and items as plain adapter objects, home
 * folders from GLib and the environment, and the host started over the bus. The adapters downcast
 * whatever they are given, so a menu made here may hold only items made here, and an item only
 * such a menu.
 */
#include "platform/nautilus/NautilusPlatform.h"

#include <glib.h>

#include "platform/nautilus/NautilusMenus.h"
#include "platform/nautilus/ServiceActivation.h"
#include "platform/posix/RealUserDatabase.h"

namespace skiffwise::nautilus {

NautilusPlatform::NautilusPlatform(std::vector<FileURL> selection, std::string_view busName)
    : selection_(std::move(selection)), busName_(busName) {}

std::unique_ptr<Menu> NautilusPlatform::makeMenu(std::string_view /*title*/) {
  return std::make_unique<NautilusMenuAdapter>();
}

std::unique_ptr<MenuItem> NautilusPlatform::makeItem(std::string_view title, Action action,
                                                     std::string_view /*keyEquivalent*/) {
  auto item = std::make_unique<NautilusItemAdapter>(title);
  // The action alone does not make the item choose: chooses() also needs setTargetToExtension().
  item->setAction(action);
  return item;
}

std::unique_ptr<MenuItem> NautilusPlatform::makeSeparatorItem() {
  return std::make_unique<NautilusItemAdapter>();
}

std::optional<UserDatabaseEntry> NautilusPlatform::userDatabaseEntry() { return lookUpRealUser(); }

std::string NautilusPlatform::processHomeDirectory() { return g_get_home_dir(); }

std::optional<std::string> NautilusPlatform::environmentDataHome() {
  const char* dataHome = g_getenv("XDG_DATA_HOME");
  if (dataHome == nullptr) return std::nullopt;
  return dataHome;
}

void NautilusPlatform::openApplication(const FileURL& /*application*/, bool /*activates*/,
                                       std::function<void()> /*completionHandler*/) {
  // The completion handler is dropped uncalled.
  startServiceByName(busName_);
}

void NautilusPlatform::log(std::string_view line) {
  // The copy supplies the terminating zero that a string_view may lack, and "%s" keeps a percent
  // sign in line from being read as a directive.
  g_log("SkiffwiseSync", G_LOG_LEVEL_MESSAGE, "%s", std::string(line).c_str());
}

}  // namespace skiffwise::nautilus
