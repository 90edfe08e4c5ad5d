/*
 * Puts /dev/null on a closed descriptor's number and leaves an open descriptor as it is.
 */
#include "standardfiles.h"

#include <fcntl.h>
#include <unistd.h>

bool reopenIfClosed(int fd, int flags)
{
    if (::fcntl(fd, F_GETFD) >= 0)
        return false;
    const int opened = ::open("/dev/null", flags);
    // open may have returned fd itself, which must then stay open.
    if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
    return true;
}
