#pragma once

#import "frontends/finder/SkiffwiseSyncExtension.h"

namespace skiffwise {
class FileSystem;
class RandomSource;
}  // namespace skiffwise

// What the platform never sees: the principal class over other files and
// random source, which must outlive it, as tests give their peers.
@interface SkiffwiseSyncExtension ()
- (instancetype)initWithFiles:(skiffwise::FileSystem&)files
                       random:(skiffwise::RandomSource&)random NS_DESIGNATED_INITIALIZER;
@end
