#pragma once

#import <AppKit/AppKit.h>

// The action of every selectable item. The principal class answers it; the
// adapter names its selector without knowing that class.
@protocol SkiffwiseDestinationChoosing
- (void)destinationChosen:(NSMenuItem*)sender;
@end
