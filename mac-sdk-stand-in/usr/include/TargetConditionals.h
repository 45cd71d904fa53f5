// Which of Apple's systems is being built for: macOS. Declarations only, for
// compiling on Linux; see ../../README.md.
#ifndef TESVAR_MAC_SDK_TARGETCONDITIONALS_H_
#define TESVAR_MAC_SDK_TARGETCONDITIONALS_H_

#define TARGET_OS_MAC 1
#define TARGET_OS_OSX 1
#define TARGET_OS_IPHONE 0
#define TARGET_OS_IOS 0
#define TARGET_OS_TV 0
#define TARGET_OS_WATCH 0
#define TARGET_OS_SIMULATOR 0

#endif  // TESVAR_MAC_SDK_TARGETCONDITIONALS_H_
