// The program's arguments and environment as the C runtime keeps them
// (crt_externs), as far as GoogleTest uses them. Declarations only, for
// compiling on Linux; see ../../README.md.
#ifndef TESVAR_MAC_SDK_CRT_EXTERNS_H_
#define TESVAR_MAC_SDK_CRT_EXTERNS_H_

#ifdef __cplusplus
extern "C" {
#endif

char*** _NSGetArgv(void);
int* _NSGetArgc(void);
char*** _NSGetEnviron(void);

#ifdef __cplusplus
}
#endif

#endif  // TESVAR_MAC_SDK_CRT_EXTERNS_H_
