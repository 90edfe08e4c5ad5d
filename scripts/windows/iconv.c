/* iconv and locale_charset over the Windows code pages: enough for FreeXL, which converts whole strings
 * of a workbook's code page or of UTF-16LE into UTF-8. A call converts all its input or
 * fails with EILSEQ (bad input) or E2BIG (no room). */
#include "iconv.h"
#include "localcharset.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <windows.h>

/* Converts text in two steps, with UTF-16 as the middle form: the source page is widened into a
   temporary buffer, then narrowed into the caller's output. iconv_open turns both names into page
   numbers and keeps them in a heap block that serves as the handle until iconv_close frees it. No
   state passes between calls to iconv, so each input must end on a whole character. UTF-16LE
   already is the middle form, so it is copied rather than converted. */
#define UTF16LE_PAGE 1200

struct converter {
    UINT from, to;
};

/* Returns 0 for an unknown name, which iconv_open refuses. Numbers are taken as given: "CP936"
   yields 936, and "CP1200" equals UTF16LE_PAGE and takes the copying path. */
static UINT pageOf(const char *name)
{
    if (!strcasecmp(name, "UTF-8") || !strcasecmp(name, "UTF8"))
        return CP_UTF8;
    if (!strcasecmp(name, "ASCII") || !strcasecmp(name, "US-ASCII"))
        return 20127;
    if (!strcasecmp(name, "UTF-16LE") || !strcasecmp(name, "UCS-2LE"))
        return UTF16LE_PAGE;
    if (!strncasecmp(name, "CP", 2))
        return (UINT)atoi(name + 2);
    if (!strncasecmp(name, "WINDOWS-", 8))
        return (UINT)atoi(name + 8);
    if (!strcasecmp(name, "GBK") || !strcasecmp(name, "GB2312"))
        return 936;
    if (!strcasecmp(name, "BIG5"))
        return 950;
    if (!strcasecmp(name, "ISO-8859-1") || !strcasecmp(name, "LATIN1"))
        return 28591;
    if (!strcasecmp(name, "MACINTOSH") || !strcasecmp(name, "MACROMAN"))
        return 10000;
    return 0;
}

iconv_t iconv_open(const char *tocode, const char *fromcode)
{
    struct converter *c;
    UINT to = pageOf(tocode), from = pageOf(fromcode);
    if (!to || !from) {
        errno = EINVAL;
        return (iconv_t)-1;
    }
    c = malloc(sizeof *c);
    if (!c) {
        errno = ENOMEM;
        return (iconv_t)-1;
    }
    c->from = from;
    c->to = to;
    return c;
}

size_t iconv(iconv_t cd, char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    struct converter *c = cd;
    wchar_t *wide;
    int wideCount, written;
    /* With no shift state to reset or flush, a call without input has nothing to do. */
    if (!inbuf || !*inbuf || !*inbytesleft)
        return 0;
    /* The Windows calls take lengths as int. */
    if (*inbytesleft > 0x7fffffff) {
        errno = E2BIG;
        return (size_t)-1;
    }
    if (c->from == UTF16LE_PAGE) {
        wideCount = (int)(*inbytesleft / 2);
        /* The extra byte keeps the size above zero when a single input byte gives a wideCount of
           0. */
        wide = malloc((size_t)wideCount * sizeof(wchar_t) + 1);
        if (!wide) {
            errno = ENOMEM;
            return (size_t)-1;
        }
        memcpy(wide, *inbuf, (size_t)wideCount * 2);
    } else {
        /* This first call only measures; the flag makes invalid bytes fail here, so the second
           call can omit it. */
        wideCount = MultiByteToWideChar(c->from, MB_ERR_INVALID_CHARS, *inbuf, (int)*inbytesleft, NULL, 0);
        if (wideCount <= 0) {
            errno = EILSEQ;
            return (size_t)-1;
        }
        wide = malloc((size_t)wideCount * sizeof(wchar_t));
        if (!wide) {
            errno = ENOMEM;
            return (size_t)-1;
        }
        MultiByteToWideChar(c->from, 0, *inbuf, (int)*inbytesleft, wide, wideCount);
    }
    if (c->to == UTF16LE_PAGE) {
        if ((size_t)wideCount * 2 > *outbytesleft) {
            free(wide);
            errno = E2BIG;
            return (size_t)-1;
        }
        memcpy(*outbuf, wide, (size_t)wideCount * 2);
        written = wideCount * 2;
    } else {
        written = WideCharToMultiByte(c->to, 0, wide, wideCount, NULL, 0, NULL, NULL);
        /* Checked before anything is written, so a failure leaves the caller's pointers and counts
           untouched. */
        if (written <= 0 || (size_t)written > *outbytesleft) {
            free(wide);
            errno = written <= 0 ? EILSEQ : E2BIG;
            return (size_t)-1;
        }
        WideCharToMultiByte(c->to, 0, wide, wideCount, *outbuf, written, NULL, NULL);
    }
    free(wide);
    *inbuf += *inbytesleft;
    *inbytesleft = 0;
    *outbuf += written;
    *outbytesleft -= (size_t)written;
    return 0;
}

int iconv_close(iconv_t cd)
{
    free(cd);
    return 0;
}

const char *locale_charset(void)
{
    /* Shared by all calls, so callers must not free it. "CP" plus at most ten digits and the
       terminator takes 13 bytes. */
    static char name[16];
    snprintf(name, sizeof name, "CP%u", GetACP());
    return name;
}
