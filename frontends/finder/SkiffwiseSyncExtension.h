#pragma once

#import <FinderSync/FinderSync.h>

#import "platform/macos/DestinationChoosing.h"

namespace skiffwise {
class FileSystem;
class RandomSource;
}  // namespace skiffwise

// The principal class, named so in the extension's property list. It
// answers init and menuForMenuKind: of its base class.
@interface SkiffwiseSyncExtension : FIFinderSync <SkiffwiseDestinationChoosing>
// The extension over the operating system's files and random source, as
// the system makes it by name.
- (instancetype)init;
// Over others, which must outlive it, as tests give their peers.
- (instancetype)initWithFiles:(skiffwise::FileSystem&)files
                       random:(skiffwise::RandomSource&)random NS_DESIGNATED_INITIALIZER;
@end
