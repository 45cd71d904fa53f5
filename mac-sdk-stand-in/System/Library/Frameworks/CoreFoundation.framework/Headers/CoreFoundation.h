// CoreFoundation, as far as the macOS implementation uses it: the geometry
// types that AppKit's frames are made of, and the Info dictionary key of a
// bundle's identifier. Declarations only, for compiling on Linux;
// see the README at the top of this folder.
#ifndef TESVAR_MAC_SDK_COREFOUNDATION_H_
#define TESVAR_MAC_SDK_COREFOUNDATION_H_

typedef double CGFloat;  // 64-bit Arm.

struct CGPoint {
  CGFloat x;
  CGFloat y;
};
typedef struct CGPoint CGPoint;

struct CGSize {
  CGFloat width;
  CGFloat height;
};
typedef struct CGSize CGSize;

struct CGRect {
  CGPoint origin;
  CGSize size;
};
typedef struct CGRect CGRect;

#ifdef __cplusplus
#define CF_EXPORT extern "C"
#else
#define CF_EXPORT extern
#endif
// A type that ARC may cast to and from the Foundation class it is
// toll-free bridged with.
#define CF_BRIDGED_TYPE(T) __attribute__((objc_bridge(T)))

typedef const void* CFTypeRef;
typedef const struct CF_BRIDGED_TYPE(NSString) __CFString* CFStringRef;

// ---- Bundles ------------------------------------------------------------

CF_EXPORT const CFStringRef kCFBundleIdentifierKey;

#endif  // TESVAR_MAC_SDK_COREFOUNDATION_H_
