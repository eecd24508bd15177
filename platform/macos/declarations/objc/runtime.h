// Our own declarations of the runtime functions that the macOS tests use to
// put recording implementations in place of framework methods; see
// Foundation/Foundation.h.
#pragma once

#import <objc/objc.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct objc_method* Method;
typedef void (*IMP)(void);

Method _Nullable class_getInstanceMethod(Class _Nullable cls, SEL _Nonnull name);
Method _Nullable class_getClassMethod(Class _Nullable cls, SEL _Nonnull name);
IMP _Nonnull method_getImplementation(Method _Nonnull m);
IMP _Nonnull method_setImplementation(Method _Nonnull m, IMP _Nonnull imp);
IMP _Nonnull imp_implementationWithBlock(id _Nonnull block);
BOOL imp_removeBlock(IMP _Nonnull anImp);

#ifdef __cplusplus
}
#endif
