#include "util/OutputFile.h"

#include "util/FatalError.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
constexpr unsigned long long kPreallocationStep = 32ull << 20;

mode_t creationMode() {
    static const mode_t mode = [] {
        mode_t mask = ::umask(0);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool OutputFile::open() {
    struct stat st;
    if (::stat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return false;
        }
        // A device or a pipe is written in place: it cannot be replaced by renaming.
        int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return false;
        fd_ = fd;
        buffer_.resize(kBufferSize);
        used_ = 0;
        return true;
    }
    std::string pattern = target_ + ".tmp.XXXXXX";
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::fchmod(fd, creationMode());
    fd_ = fd;
    temp_ = pattern;
    buffer_.resize(kBufferSize);
    used_ = 0;
    preallocate_ = true;
    return true;
}

void OutputFile::writeInt(long long value) {
    if (buffer_.size() - used_ < 24) flush();
    auto result = std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value);
    used_ = static_cast<std::size_t>(result.ptr - buffer_.data());
}

void OutputFile::spill(std::string_view text) {
    flush();
    if (text.size() <= buffer_.size()) {
        text.copy(buffer_.data(), text.size());
        used_ = text.size();
        return;
    }
    written_ += text.size();
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
}

void OutputFile::flush() {
    // Large outputs reserve their disk space in big steps: on ext4 this spares the per-page
    // block reservation of delayed allocation, which otherwise costs more than the copying.
    if (preallocate_ && used_ >= buffer_.size() / 2 && written_ + used_ > allocated_) {
        const unsigned long long step = std::max<unsigned long long>(kPreallocationStep, allocated_);
        if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(allocated_), static_cast<off_t>(step)) == 0)
            allocated_ += step;
        else
            preallocate_ = false;
    }
    written_ += used_;
    std::size_t done = 0;
    while (done < used_) {
        ssize_t n = ::write(fd_, buffer_.data() + done, used_ - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("cannot write");
        }
        done += static_cast<std::size_t>(n);
    }
    used_ = 0;
}

void OutputFile::commit() {
    flush();
    // Give back what was reserved past the end.
    if (allocated_ > written_ && ::ftruncate(fd_, static_cast<off_t>(written_)) != 0) fail("cannot write");
    if (::close(fd_) != 0) {
        fd_ = -1;
        fail("cannot write");
    }
    fd_ = -1;
    if (temp_.empty()) return;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) fail("cannot replace");
    temp_.clear();
}

void OutputFile::fail(const char* what) {
    throw FatalError(std::string("Error: ") + what + " " + target_ + ": " + std::strerror(errno));
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace tessel
