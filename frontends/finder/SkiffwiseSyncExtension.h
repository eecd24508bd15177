#pragma once

#import <FinderSync/FinderSync.h>

#import "platform/macos/DestinationChoosing.h"

// The principal class, named so in the extension's property list. It
// answers init and menuForMenuKind: of its base class.
@interface SkiffwiseSyncExtension : FIFinderSync <SkiffwiseDestinationChoosing>
@end
