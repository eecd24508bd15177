// Our own declarations of the Finder Sync interfaces that the extension
// uses; see Foundation/Foundation.h.
#pragma once

#import <AppKit/AppKit.h>

NS_ASSUME_NONNULL_BEGIN

enum FIMenuKind : NSUInteger {};

@interface FIFinderSync : NSObject
- (nullable NSMenu*)menuForMenuKind:(FIMenuKind)menuKind;
@end

@interface FIFinderSyncController : NSObject
+ (instancetype)defaultController;
@property(copy) NSSet<NSURL*>* directoryURLs;
- (nullable NSArray<NSURL*>*)selectedItemURLs;
@end

NS_ASSUME_NONNULL_END
