/*
 * Chooses between writing an existing non-regular target in place and writing a mkostemp temporary
 * beside it, to be renamed over the target. The temporary gets the mode a plain create would give.
 */
#include "util/ReplacementFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

// The permissions a newly created file would get (mkstemp makes it 0600).
mode_t creationMode() {
    static const mode_t mode = [] {
        // umask can only be read by setting it, so it is set to 0 and restored at once; the static
        // keeps the result for the process.
        mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

int openReplacement(const std::string& target, std::string& temp) {
    temp.clear();
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        return ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    }
    std::string pattern = target + ".tmp.XXXXXX";
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    ::fchmod(fd, creationMode());
    temp = pattern;
    return fd;
}

bool replaceTarget(const std::string& temp, const std::string& target) {
    return std::rename(temp.c_str(), target.c_str()) == 0;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace tessel
