#ifndef GKCONVERT_COMMON_STANDARDFILES_H
#define GKCONVERT_COMMON_STANDARDFILES_H

// Standard input, output or error closed when a program starts (">&-") would let the
// next file or socket opened take its number, and output meant for the terminal would
// go there. Opens the descriptor on /dev/null with flags (O_RDONLY or O_WRONLY) when it
// is closed; true when it was.
bool reopenIfClosed(int fd, int flags);

#endif
