// CoreFoundation, as far as the macOS implementation uses it: the geometry
// types that AppKit's frames are made of. Declarations only, for compiling
// on Linux; see the README at the top of this folder.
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

#endif  // TESVAR_MAC_SDK_COREFOUNDATION_H_
