// Our own declarations of the AppKit interfaces that the extension uses; see
// Foundation/Foundation.h.
#pragma once

#import <Foundation/Foundation.h>

// From here to the matching end, a pointer without a nullability mark counts as nonnull, so each
// one that may be nil has to say so.
NS_ASSUME_NONNULL_BEGIN

@class NSMenu;
// A forward declaration is enough, as the type is only named in a parameter below.
@class UTType;

typedef struct NSSize {
  CGFloat width;
  CGFloat height;
} NSSize;

// Static inline, so that several source files can include this header without clashing definitions
// at link time.
static inline NSSize NSMakeSize(CGFloat width, CGFloat height) { return NSSize{width, height}; }

@interface NSImage : NSObject
+ (nullable instancetype)imageWithSystemSymbolName:(NSString*)name
                          accessibilityDescription:(nullable NSString*)accessibilityDescription;
@property NSSize size;
@end

@interface NSMenuItem : NSObject
+ (NSMenuItem*)separatorItem;
- (instancetype)initWithTitle:(NSString*)title
                       action:(nullable SEL)action
                keyEquivalent:(NSString*)keyEquivalent;
// Copied, so changing a mutable string after it was assigned does not alter the title.
@property(copy) NSString* title;
@property(copy) NSString* keyEquivalent;
@property(readonly, getter=isSeparatorItem) BOOL separatorItem;
@property(nullable, strong) NSImage* image;
@property(nullable) SEL action;
// Not retained by the item.
@property(nullable, weak) id target;
// NSInteger is a long, 64 bits wide on LP64 systems, so a std::int64_t tag fits there without
// loss.
@property NSInteger tag;
// Strong, unlike target: an item keeps its submenu alive, so holding the top menu holds the whole
// tree.
@property(nullable, strong) NSMenu* submenu;
@end

@interface NSMenu : NSObject
- (instancetype)initWithTitle:(NSString*)title;
- (void)addItem:(NSMenuItem*)item;
@property(copy) NSString* title;
// The copy is shallow: the array is the menu's own, the items in it are shared.
@property(copy) NSArray<NSMenuItem*>* itemArray;
@end

@interface NSRunningApplication : NSObject
+ (NSArray<NSRunningApplication*>*)runningApplicationsWithBundleIdentifier:(NSString*)bundleIdentifier;
@end

@interface NSWorkspaceOpenConfiguration : NSObject
+ (instancetype)configuration;
@property BOOL activates;
@end

@interface NSWorkspace : NSObject
@property(class, readonly, strong) NSWorkspace* sharedWorkspace;
- (NSImage*)iconForContentType:(UTType*)contentType;
- (void)openApplicationAtURL:(NSURL*)applicationURL
               configuration:(NSWorkspaceOpenConfiguration*)configuration
           completionHandler:(void (^_Nullable)(NSRunningApplication* _Nullable application,
                                                NSError* _Nullable error))completionHandler;
@end

NS_ASSUME_NONNULL_END
