// The Objective-C runtime's basic types, as far as the macOS implementation
// uses them. Declarations only, for compiling on Linux; see ../../../README.md.
#ifndef TESVAR_MAC_SDK_OBJC_OBJC_H_
#define TESVAR_MAC_SDK_OBJC_OBJC_H_

// id, Class and SEL are the compiler's own.
typedef bool BOOL;  // A C++ bool on arm64.
#define YES __objc_yes
#define NO __objc_no

// As in Apple's runtime headers: nullptr in C++, so that nil converts only
// to pointers, never to an integer.
#ifndef nil
#if defined(__cplusplus)
#define nil nullptr
#else
#define nil ((void*)0)
#endif
#endif

#define OBJC_ROOT_CLASS __attribute__((objc_root_class))

#endif  // TESVAR_MAC_SDK_OBJC_OBJC_H_
