/* The part of iconv that FreeXL uses, for Windows, where Debian has no iconv for
 * mingw: conversions between a Windows code page (CP1252, CP936, UTF-16LE...) and
 * UTF-8, through MultiByteToWideChar and WideCharToMultiByte. */
#ifndef GKCONVERT_ICONV_SHIM_H
#define GKCONVERT_ICONV_SHIM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void *iconv_t;
iconv_t iconv_open(const char *tocode, const char *fromcode);
size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft);
int iconv_close(iconv_t cd);

#ifdef __cplusplus
}
#endif

#endif
