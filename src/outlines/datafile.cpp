#include "datafile.h"

#include <unistd.h>

namespace outlines {

std::string dataFile(const std::string &name)
{
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = '\0';
        std::string dir(self);
        dir.erase(dir.rfind('/'));
        const std::string installed = dir + "/" GKCONVERT_INSTALLED_DATA "/" + name;
        if (::access(installed.c_str(), R_OK) == 0)
            return installed;
    }
    return GKCONVERT_SOURCE_DATA "/" + name;
}

}  // namespace outlines
