/* locale_charset of libcharset, for FreeXL on Windows: the ANSI code page, "CP936" on
 * Chinese Windows. */
#ifndef GKCONVERT_LOCALCHARSET_SHIM_H
#define GKCONVERT_LOCALCHARSET_SHIM_H

#ifdef __cplusplus
extern "C" {
#endif

const char *locale_charset(void);

#ifdef __cplusplus
}
#endif

#endif
