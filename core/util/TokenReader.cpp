#include "util/TokenReader.h"

#include "util/FatalError.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

namespace {

constexpr std::size_t kBufferSize = 1 << 20;

// 1 for separator bytes, 0 for token bytes; one table lookup per byte in the scanning loops.
const std::array<unsigned char, 256> kBlank = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = isBlank(static_cast<char>(c)) ? 1 : 0;
    return table;
}();

inline bool blank(char c) { return kBlank[static_cast<unsigned char>(c)] != 0; }

}  // namespace

TokenReader::TokenReader(std::string path) : path_(std::move(path)) {}

TokenReader::~TokenReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool TokenReader::open() {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    fd_ = fd;
    buffer_.resize(kBufferSize);
    pos_ = end_ = 0;
    eof_ = false;
    line_ = 1;
    return true;
}

// Keeps the bytes from keepFrom on (a token cut by the buffer's end), moves them to the front
// and reads more after them. False when nothing more could be read.
bool TokenReader::fill(std::size_t keepFrom) {
    if (eof_) return false;
    std::size_t kept = end_ - keepFrom;
    if (kept > 0 && keepFrom > 0) std::memmove(buffer_.data(), buffer_.data() + keepFrom, kept);
    if (kept == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    pos_ = kept;
    end_ = kept;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR)
            throw FatalError("Error: read error in " + path_ + ": " + std::strerror(errno));
    }
}

bool TokenReader::next(std::string_view& token) {
    const char* data = buffer_.data();
    for (;;) {
        while (pos_ < end_ && blank(data[pos_])) {
            if (data[pos_] == '\n') ++line_;
            ++pos_;
        }
        if (pos_ < end_) break;
        if (!fill(end_)) return false;
        data = buffer_.data();
    }
    std::size_t start = pos_;
    for (;;) {
        while (pos_ < end_ && !blank(data[pos_])) ++pos_;
        if (pos_ < end_ || eof_) break;
        // The token runs into the end of the buffer: keep it and read on.
        std::size_t scanned = pos_ - start;
        if (!fill(start)) {
            pos_ = end_;
            start = 0;
            data = buffer_.data();
            break;
        }
        data = buffer_.data();
        start = 0;
        pos_ = scanned;
    }
    token = std::string_view(data + start, pos_ - start);
    return true;
}

bool parseInteger(std::string_view token, long long& value) {
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
        if (!token.empty() && token.front() == '-') return false;
    }
    if (token.empty()) return false;
    auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    return result.ec == std::errc() && result.ptr == token.data() + token.size();
}

}  // namespace tessel
