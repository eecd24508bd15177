#import "frontends/finder/SkiffwiseSyncExtensionPeers.h"

#include "extension/FinderSyncExtension.h"
#include "platform/macos/MacMenu.h"
#include "platform/macos/MacPlatform.h"
#include "platform/posix/PosixFileSystem.h"

namespace {

// The composition root. The extension refers to the platform, so it goes
// second and is destroyed first.
struct Principal {
  Principal(id object, skiffwise::FileSystem& files, skiffwise::RandomSource& random)
      : platform(object), extension(platform, files, random) {}
  skiffwise::MacPlatform platform;
  skiffwise::SkiffwiseSyncExtension extension;
};

// It holds no state of its own, so every principal object of the process
// shares it.
skiffwise::PosixFileSystem& operatingSystemFiles() {
  static skiffwise::PosixFileSystem files;
  return files;
}

}  // namespace

// The state sits in a class extension, behind a plain pointer, where every
// Objective-C runtime takes an instance variable.
@interface SkiffwiseSyncExtension () {
  Principal* _principal;
}
@end

// No C++ exception may leave an Objective-C method: each one catches
// everything and gives the platform no menu, or nothing at all.
@implementation SkiffwiseSyncExtension

- (instancetype)init {
  skiffwise::PosixFileSystem& files = operatingSystemFiles();
  return [self initWithFiles:files random:files];
}

- (instancetype)initWithFiles:(skiffwise::FileSystem&)files random:(skiffwise::RandomSource&)random {
  self = [super init];
  if (self == nil) return nil;
  try {
    _principal = new Principal(self, files, random);
  } catch (...) {
  }
  return self;
}

- (void)dealloc {
  delete _principal;
}

- (NSMenu*)menuForMenuKind:(FIMenuKind)kind {
  try {
    if (_principal == nullptr) return nil;
    const auto menu = _principal->extension.menu(static_cast<std::uint64_t>(kind));
    if (!menu) return nil;
    return static_cast<const skiffwise::MacMenu&>(*menu).nsMenu();
  } catch (...) {
    return nil;
  }
}

- (void)destinationChosen:(NSMenuItem*)sender {
  try {
    if (_principal == nullptr) return;
    _principal->extension.destinationChosen(skiffwise::MacMenuItem(sender, self));
  } catch (...) {
  }
}

@end
