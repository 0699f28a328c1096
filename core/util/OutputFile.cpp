/*
 * Gathers output in a buffer and hands it to the descriptor from openReplacement in large writes.
 * commit flushes, gives back reserved space, closes the file and renames the temporary over the
 * target. The destructor closes and unlinks a temporary that was never committed. open must
 * succeed before any write, since the buffer is only sized there.
 */
#include "util/OutputFile.h"

#include "util/FatalError.h"
#include "util/ReplacementFile.h"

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

constexpr std::size_t kSmallestBuffer = std::size_t{64} << 10;
constexpr unsigned long long kPreallocationStep = 32ull << 20;

}  // namespace

OutputFile::OutputFile(std::string target, std::size_t bufferSize)
    : target_(std::move(target)), bufferSize_(std::max(bufferSize, kSmallestBuffer)) {}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
}

bool OutputFile::open() {
    const int fd = openReplacement(target_, temp_);
    if (fd < 0) return false;
    fd_ = fd;
    buffer_.resize(bufferSize_);
    used_ = 0;
    // Space is reserved ahead only in a file of our own, not in a device.
    preallocate_ = !temp_.empty();
    return true;
}

void OutputFile::writeInt(long long value) {
    // 24 bytes hold any long long in decimal (at most 20 characters with the sign), so to_chars
    // always has room.
    if (buffer_.size() - used_ < 24) flush();
    auto result = std::to_chars(buffer_.data() + used_, buffer_.data() + buffer_.size(), value);
    used_ = static_cast<std::size_t>(result.ptr - buffer_.data());
}

void OutputFile::spill(std::string_view text) {
    flush();
    // Text that fits the emptied buffer is only copied; larger text bypasses the buffer and goes
    // straight to the descriptor, counted in written_ first.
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
        // Each step at least doubles the reservation: starting from 0 with 32 MiB steps it goes to
        // 32, 64, 128 MiB, so few fallocate calls are made however large the file gets.
        const unsigned long long step = std::max<unsigned long long>(kPreallocationStep, allocated_);
        // A failed fallocate turns reservation off for the rest of this file instead of failing
        // the output.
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
    // fd_ is reset before fail throws so the destructor does not close the descriptor again.
    if (::close(fd_) != 0) {
        fd_ = -1;
        fail("cannot write");
    }
    fd_ = -1;
    if (temp_.empty()) return;
    if (!replaceTarget(temp_, target_)) fail("cannot replace");
    temp_.clear();
}

void OutputFile::fail(const char* what) {
    throw FatalError(std::string("Error: ") + what + " " + target_ + ": " + std::strerror(errno));
}

}  // namespace tessel
