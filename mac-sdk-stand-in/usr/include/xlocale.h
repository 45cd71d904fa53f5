// Darwin's extended locale functions, as far as libc++'s <locale> calls
// them when it is compiled for macOS: the C library's functions that take
// the locale as an argument (xlocale(3)). Declarations only, for compiling
// on Linux against glibc's headers, which declare some of these as macros;
// see ../../README.md.
#ifndef TESVAR_MAC_SDK_XLOCALE_H_
#define TESVAR_MAC_SDK_XLOCALE_H_

#include <ctype.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#undef isdigit_l
#undef isxdigit_l

#ifdef __cplusplus
extern "C" {
#endif

int isdigit_l(int c, locale_t loc);
int isxdigit_l(int c, locale_t loc);
int sscanf_l(const char* str, locale_t loc, const char* format, ...);
int snprintf_l(char* str, size_t size, locale_t loc, const char* format, ...);
int asprintf_l(char** ret, locale_t loc, const char* format, ...);
struct lconv* localeconv_l(locale_t loc);
int ___mb_cur_max_l(locale_t loc);
#define MB_CUR_MAX_L(loc) (___mb_cur_max_l(loc))
wint_t btowc_l(int c, locale_t loc);
int wctob_l(wint_t c, locale_t loc);
size_t mbrlen_l(const char* s, size_t n, mbstate_t* ps, locale_t loc);
int mbtowc_l(wchar_t* pwc, const char* s, size_t n, locale_t loc);
size_t mbrtowc_l(wchar_t* pwc, const char* s, size_t n, mbstate_t* ps,
                 locale_t loc);
size_t wcrtomb_l(char* s, wchar_t wc, mbstate_t* ps, locale_t loc);
size_t mbsrtowcs_l(wchar_t* dst, const char** src, size_t len, mbstate_t* ps,
                   locale_t loc);
size_t mbsnrtowcs_l(wchar_t* dst, const char** src, size_t nms, size_t len,
                    mbstate_t* ps, locale_t loc);
size_t wcsnrtombs_l(char* dst, const wchar_t** src, size_t nwc, size_t len,
                    mbstate_t* ps, locale_t loc);

#ifdef __cplusplus
}
#endif

// The classes of Darwin's character-type mask, which libc++'s ctype_base
// names on macOS. Only their names matter to a build that runs nothing;
// each is a bit of its own.
#define _CTYPE_A 0x00000100L
#define _CTYPE_C 0x00000200L
#define _CTYPE_D 0x00000400L
#define _CTYPE_G 0x00000800L
#define _CTYPE_L 0x00001000L
#define _CTYPE_P 0x00002000L
#define _CTYPE_S 0x00004000L
#define _CTYPE_U 0x00008000L
#define _CTYPE_X 0x00010000L
#define _CTYPE_B 0x00020000L
#define _CTYPE_R 0x00040000L

#endif  // TESVAR_MAC_SDK_XLOCALE_H_
