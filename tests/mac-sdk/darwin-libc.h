// Darwin's C library, where its names differ from those of the C library
// whose headers stand in for the SDK's here (Debian's glibc for 64-bit Arm;
// see README.md). Read before every source the Mac build check compiles,
// so that the objects name what Darwin's libSystem exports: its standard
// streams are __stdinp, __stdoutp and __stderrp, and errno is reached
// through __error(). Nothing here is ever used on a Mac, where the SDK's
// own headers say all this.
#ifndef TESVAR_MAC_SDK_DARWIN_LIBC_H_
#define TESVAR_MAC_SDK_DARWIN_LIBC_H_

#include <errno.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

extern FILE* __stdinp;
extern FILE* __stdoutp;
extern FILE* __stderrp;
int* __error(void);

#ifdef __cplusplus
}
#endif

#undef stdin
#undef stdout
#undef stderr
#define stdin __stdinp
#define stdout __stdoutp
#define stderr __stderrp

#undef errno
#define errno (*__error())

#endif  // TESVAR_MAC_SDK_DARWIN_LIBC_H_
