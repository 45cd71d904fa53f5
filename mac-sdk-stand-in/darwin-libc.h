// Darwin's C library, where its names differ from those of the C library
// whose headers stand in for the SDK's here (Debian's glibc for 64-bit Arm;
// see README.md). Read before every source the Mac build check compiles,
// so that the objects name what Darwin's libSystem exports: its standard
// streams are __stdinp, __stdoutp and __stderrp, and errno is reached
// through __error(). Nothing here is ever used on a Mac, where the SDK's
// own headers say all this.
#ifndef TESVAR_MAC_SDK_DARWIN_LIBC_H_
#define TESVAR_MAC_SDK_DARWIN_LIBC_H_

// Nothing of glibc's is compiled into the objects: neither its inline
// versions of C library functions (putchar, tolower, ...), which would name
// its own internals and its stdout, nor its character-class macros.
#define __NO_INLINE__ 1
#define __NO_CTYPE 1

#include <errno.h>
#include <features.h>
#include <stdio.h>

// glibc declares C++ overloads of strchr, wcsstr and their kin under asm
// labels with the bare C name, which on Mach-O lacks the leading underscore
// of every C symbol, so that the objects would name "strchr" rather than
// "_strchr". Its two headers are read first here without those overloads
// (its string.h offers them to clang, its wchar.h to whoever asks, as
// libc++'s does); libc++ then gives overloads of its own that call the C
// functions, as it does on macOS.
#pragma push_macro("__glibc_clang_prereq")
#undef __glibc_clang_prereq
#define __glibc_clang_prereq(major, minor) 0
#include "/usr/aarch64-linux-gnu/include/string.h"
#include "/usr/aarch64-linux-gnu/include/wchar.h"
#pragma pop_macro("__glibc_clang_prereq")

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

// Darwin's fcntl command that gives the path of a descriptor, which glibc
// has no counterpart of.
#define F_GETPATH 50

#endif  // TESVAR_MAC_SDK_DARWIN_LIBC_H_
