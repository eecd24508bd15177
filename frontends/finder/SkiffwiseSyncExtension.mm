#import "frontends/finder/SkiffwiseSyncExtension.h"

#include <memory>

#include "extension/FinderSyncExtension.h"
#include "platform/macos/MacMenu.h"
#include "platform/macos/MacPlatform.h"
#include "platform/posix/PosixFileSystem.h"

namespace {

// The composition root. Members go in this order so that the extension,
// which refers to the platform and the files, is destroyed first.
struct Principal {
  explicit Principal(id object) : platform(object), extension(platform, files, files) {}
  skiffwise::MacPlatform platform;
  skiffwise::PosixFileSystem files;
  skiffwise::SkiffwiseSyncExtension extension;
};

}  // namespace

// No C++ exception may leave an Objective-C method: each one catches
// everything and gives the platform no menu, or nothing at all.
@implementation SkiffwiseSyncExtension {
  std::unique_ptr<Principal> _principal;
}

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  try {
    _principal = std::make_unique<Principal>(self);
  } catch (...) {
  }
  return self;
}

- (NSMenu*)menuForMenuKind:(FIMenuKind)kind {
  try {
    if (!_principal) return nil;
    const auto menu = _principal->extension.menu(static_cast<std::uint64_t>(kind));
    if (!menu) return nil;
    return static_cast<const skiffwise::MacMenu&>(*menu).nsMenu();
  } catch (...) {
    return nil;
  }
}

- (void)destinationChosen:(NSMenuItem*)sender {
  try {
    if (!_principal) return;
    _principal->extension.destinationChosen(skiffwise::MacMenuItem(sender, self));
  } catch (...) {
  }
}

@end
