// The Objective-C runtime's basic types, as far as the macOS implementation
// uses them. Declarations only, for compiling on Linux; see ../../../README.md.
#ifndef TESVAR_MAC_SDK_OBJC_OBJC_H_
#define TESVAR_MAC_SDK_OBJC_OBJC_H_

// id, Class and SEL are the compiler's own.
typedef bool BOOL;  // A C++ bool on arm64.
#define YES __objc_yes
#define NO __objc_no

#ifndef nil
#define nil __null
#endif

#define OBJC_ROOT_CLASS __attribute__((objc_root_class))

#endif  // TESVAR_MAC_SDK_OBJC_OBJC_H_
