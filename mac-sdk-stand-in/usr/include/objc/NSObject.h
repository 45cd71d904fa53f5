// The root class and protocol of the Objective-C runtime, as far as the
// macOS implementation uses them.
#ifndef TESVAR_MAC_SDK_OBJC_NSOBJECT_H_
#define TESVAR_MAC_SDK_OBJC_NSOBJECT_H_

#include <objc/objc.h>

#pragma clang assume_nonnull begin

@protocol NSObject
- (BOOL)isEqual:(id)object;
- (BOOL)isKindOfClass:(Class)aClass;
@end

OBJC_ROOT_CLASS
@interface NSObject <NSObject> {
  Class isa;
}
+ (instancetype)new;
+ (instancetype)alloc;
+ (Class)class;
- (instancetype)init;
- (id)copy;
@end

#pragma clang assume_nonnull end

#endif  // TESVAR_MAC_SDK_OBJC_NSOBJECT_H_
