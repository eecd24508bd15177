#pragma once

#import <FinderSync/FinderSync.h>

#import "platform/macos/DestinationChoosing.h"

// The principal class, named so in the extension's property list. It
// answers init and menuForMenuKind: of its base class; init composes it
// over the operating system's files and random source.
@interface SkiffwiseSyncExtension : FIFinderSync <SkiffwiseDestinationChoosing>
@end
