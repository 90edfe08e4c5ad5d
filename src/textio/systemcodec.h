#ifndef GKCONVERT_TEXTIO_SYSTEMCODEC_H
#define GKCONVERT_TEXTIO_SYSTEMCODEC_H

class QTextCodec;

// The codec of the system's default text encoding, as list and result files use it:
// the locale's on POSIX; on Windows the ANSI code page's own (GBK on a Chinese Windows),
// which, unlike Qt's codec through the system, counts the bytes that are no text in it
// instead of dropping them.
QTextCodec *systemCodec();

#endif
