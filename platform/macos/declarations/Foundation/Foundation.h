// Our own declarations of the few Foundation interfaces that the extension
// uses, so that its Objective-C++ compiles where the SDK does not exist.
// Only the Linux compile check puts this directory on the include path.
#pragma once

#import <objc/objc.h>

// On 64-bit Linux long has 8 bytes, as on 64-bit Apple targets, so conversions and format checks
// on these types come out alike on both.
typedef long NSInteger;
typedef unsigned long NSUInteger;
typedef double CGFloat;

#define NS_ASSUME_NONNULL_BEGIN _Pragma("clang assume_nonnull begin")
#define NS_ASSUME_NONNULL_END _Pragma("clang assume_nonnull end")
#define NS_DESIGNATED_INITIALIZER __attribute__((objc_designated_initializer))

NS_ASSUME_NONNULL_BEGIN

__attribute__((objc_root_class))
@interface NSObject
+ (instancetype)alloc;
+ (Class)class;
- (instancetype)init;
- (BOOL)isEqual:(nullable id)object;
- (BOOL)isKindOfClass:(Class)aClass;
@end

typedef struct {
  // Clang lays out a for-in loop's state by itself, with these four fields in this order. They
  // must stay as they are, or a collection would fill other memory than the loop reads.
  unsigned long state;
  id __unsafe_unretained _Nullable* _Nullable itemsPtr;
  unsigned long* _Nullable mutationsPtr;
  unsigned long extra[5];
} NSFastEnumerationState;

// What for-in calls: each call returns how many objects itemsPtr now points to, and 0 ends the
// loop.
@protocol NSFastEnumeration
- (NSUInteger)countByEnumeratingWithState:(NSFastEnumerationState*)state
                                  objects:(id __unsafe_unretained _Nullable[_Nonnull])buffer
                                    count:(NSUInteger)length;
@end

@interface NSData : NSObject
@property(readonly) const void* bytes __attribute__((objc_returns_inner_pointer));
// Counts bytes, whereas NSString's length counts UTF-16 units: "é" (U+00E9) has length 1 but gives
// 2 bytes of UTF-8.
@property(readonly) NSUInteger length;
@end

typedef NSUInteger NSStringEncoding;
enum : NSStringEncoding { NSUTF8StringEncoding = 4 };

@interface NSString : NSObject
- (nullable instancetype)initWithBytes:(const void*)bytes
                                length:(NSUInteger)length
                              encoding:(NSStringEncoding)encoding;
- (nullable NSData*)dataUsingEncoding:(NSStringEncoding)encoding;
- (BOOL)isEqualToString:(NSString*)other;
@property(readonly) NSUInteger length;
@end

@interface NSURL : NSObject
+ (nullable instancetype)URLWithString:(NSString*)text;
+ (NSURL*)fileURLWithPath:(NSString*)path;
+ (NSURL*)fileURLWithPath:(NSString*)path isDirectory:(BOOL)isDirectory;
@property(nullable, readonly, copy) NSString* absoluteString;
@property(nullable, readonly, copy) NSString* path;
@property(readonly, getter=isFileURL) BOOL fileURL;
@end

@interface NSArray<__covariant ObjectType> : NSObject <NSFastEnumeration>
+ (instancetype)arrayWithObjects:(const ObjectType _Nonnull[_Nonnull])objects count:(NSUInteger)count;
// array[i] compiles to objectAtIndexedSubscript, whose index must be below this count.
@property(readonly) NSUInteger count;
- (ObjectType)objectAtIndexedSubscript:(NSUInteger)index;
@end

@interface NSSet<__covariant ObjectType> : NSObject
@property(readonly) NSUInteger count;
- (nullable ObjectType)anyObject;
@end

@interface NSMutableSet<ObjectType> : NSSet <ObjectType>
- (void)addObject:(ObjectType)object;
@end

@class NSError;

@interface NSBundle : NSObject
@property(class, readonly, strong) NSBundle* mainBundle;
@property(readonly, copy) NSURL* bundleURL;
@end

#ifdef __cplusplus
extern "C" {
#endif

// Argument 1 is the format and the checked arguments start at 2, so "%@" given an int draws a
// warning.
void NSLog(NSString* format, ...) __attribute__((format(__NSString__, 1, 2)));
NSString* NSHomeDirectory(void);
// Nil when no loaded class has that name.
Class _Nullable NSClassFromString(NSString* name);

#ifdef __cplusplus
}
#endif

NS_ASSUME_NONNULL_END
