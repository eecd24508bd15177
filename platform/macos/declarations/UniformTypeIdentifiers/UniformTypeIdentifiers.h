// Our own declarations of the Uniform Type Identifiers interfaces that the
// extension uses; see Foundation/Foundation.h.
#pragma once

#import <Foundation/Foundation.h>

NS_ASSUME_NONNULL_BEGIN

@interface UTType : NSObject
@end

#ifdef __cplusplus
extern "C" {
#endif

extern UTType* const UTTypeFolder;

#ifdef __cplusplus
}
#endif

NS_ASSUME_NONNULL_END
