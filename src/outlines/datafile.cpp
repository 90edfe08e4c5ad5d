/*
 * Finds where a shipped data file lies, preferring a readable installed copy; the source tree's
 * path is given back unchecked as the last resort.
 */
#include "datafile.h"

#include "common/platform.h"

namespace outlines {

std::string dataFile(const std::string &name)
{
    const std::string self = platform::executablePath();
    if (!self.empty()) {
        const std::string dir = self.substr(0, self.rfind('/'));
        const std::string installed = dir + "/" GKCONVERT_INSTALLED_DATA "/" + name;
        if (platform::readable(installed))
            return installed;
    }
    return GKCONVERT_SOURCE_DATA "/" + name;
}

}  // namespace outlines
