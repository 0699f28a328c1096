#include "util/TokenReader.h"

#include "util/FatalError.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessel {

namespace {

// 1 for separator bytes, 0 for token bytes; one table lookup per byte in the scanning loops.
const std::array<unsigned char, 256> kBlank = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<std::size_t>(c)] = isBlank(static_cast<char>(c)) ? 1 : 0;
    return table;
}();

inline bool blank(char c) { return kBlank[static_cast<unsigned char>(c)] != 0; }

}  // namespace

TokenReader::TokenReader(std::string path, std::size_t bufferSize)
    : path_(std::move(path)), initialCapacity_(bufferSize > 0 ? bufferSize : 1) {}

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
    capacity_ = initialCapacity_;
    // A small file gets a buffer of about its size, not the full one (the buffer still grows
    // when a token does not fit).
    constexpr std::size_t kSmallestBuffer = 4096;
    if (S_ISREG(st.st_mode) && st.st_size >= 0) {
        const std::size_t fileSize = static_cast<std::size_t>(st.st_size);
        if (fileSize < capacity_) capacity_ = std::max(std::min(capacity_, kSmallestBuffer), fileSize + 1);
    }
    buffer_.assign(capacity_ + kPadding, ' ');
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
    if (kept == capacity_) {
        capacity_ *= 2;
        buffer_.resize(capacity_ + kPadding, ' ');
    }
    pos_ = kept;
    end_ = kept;
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.data() + end_, capacity_ - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            // A blank after the data ends every token scan without a bounds test.
            std::memset(buffer_.data() + end_, ' ', kPadding);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            std::memset(buffer_.data() + end_, ' ', kPadding);
            return false;
        }
        if (errno != EINTR)
            throw FatalError("Error: read error in " + path_ + ": " + std::strerror(errno));
    }
}

bool TokenReader::next(std::string_view& token) {
    const char* data = buffer_.data();
    std::size_t pos = pos_;
    std::size_t end = end_;
    std::uint64_t line = line_;
    for (;;) {
        while (pos < end && blank(data[pos])) {
            line += data[pos] == '\n';
            ++pos;
        }
        if (pos < end) break;
        line_ = line;
        if (!fill(end_)) {
            pos_ = end_;
            return false;
        }
        data = buffer_.data();
        pos = pos_;
        end = end_;
    }
    line_ = line;
    std::size_t start = pos;
    const char* p = data + pos;
    while (!blank(*p)) ++p;
    pos = static_cast<std::size_t>(p - data);
    while (pos == end && !eof_) {
        // The token runs into the end of the buffer: keep it and read on.
        std::size_t scanned = pos - start;
        if (!fill(start)) {
            data = buffer_.data();
            start = 0;
            pos = end_;
            break;
        }
        data = buffer_.data();
        start = 0;
        p = data + scanned;
        while (!blank(*p)) ++p;
        pos = static_cast<std::size_t>(p - data);
        end = end_;
    }
    pos_ = pos;
    token = std::string_view(data + start, pos - start);
    return true;
}

namespace {

// Bit i set when byte i of the 64 at p is a separator.
inline std::uint64_t blankMask(const char* p) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i four = _mm_set1_epi8(4);
    std::uint64_t mask = 0;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        // '\t' to '\r' are the five bytes whose distance above '\t' is at most 4.
        const __m128i shifted = _mm_sub_epi8(v, tab);
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(shifted, four), shifted);
        const __m128i blanks = _mm_or_si128(control, _mm_cmpeq_epi8(v, space));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(blanks))) << (16 * k);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int k = 0; k < 64; ++k) mask |= static_cast<std::uint64_t>(blank(p[k])) << k;
    return mask;
#endif
}

inline std::size_t lowestBit(std::uint64_t v) { return static_cast<std::size_t>(__builtin_ctzll(v)); }

}  // namespace

std::size_t TokenReader::scanBuffer(std::string_view* out, std::size_t max) {
    if (max == 0) return 0;
    // The scan starts at a token boundary: pos_ rests only at a token's end or at its start.
    const char* data = buffer_.data();
    std::size_t n = 0;
    std::size_t base = pos_;
    std::uint64_t blankBefore = 1;
    bool pending = false;  // a token begun in an earlier block
    std::size_t pendingStart = 0;
    while (base < end_) {
        // Bytes past end_ are the padding blanks, so every block read stays in the buffer.
        const std::uint64_t blanks = blankMask(data + base);
        const std::uint64_t after = (blanks << 1) | blankBefore;
        std::uint64_t starts = ~blanks & after;
        std::uint64_t ends = blanks & ~after;
        blankBefore = blanks >> 63;
        while (ends) {
            const std::size_t stop = base + lowestBit(ends);
            ends &= ends - 1;
            std::size_t start;
            if (pending) {
                start = pendingStart;
                pending = false;
            } else {
                start = base + lowestBit(starts);
                starts &= starts - 1;
            }
            if (stop >= end_ && !eof_) {  // the token may go on after the buffer
                pos_ = start;
                return n;
            }
            out[n++] = std::string_view(data + start, stop - start);
            if (n == max) {
                pos_ = stop;
                return n;
            }
        }
        if (starts) {
            pendingStart = base + lowestBit(starts);
            pending = true;
        }
        base += 64;
    }
    if (pending) {
        if (!eof_) {
            pos_ = pendingStart;
            return n;
        }
        out[n++] = std::string_view(data + pendingStart, end_ - pendingStart);
    }
    pos_ = end_;
    return n;
}

std::size_t TokenReader::nextBatch(std::string_view* out, std::size_t max) {
    if (max == 0) return 0;
    std::size_t n = scanBuffer(out, max);
    // Nothing whole left in the buffer: read on, which may move the buffer's bytes.
    if (n == 0 && next(out[0])) n = 1 + scanBuffer(out + 1, max - 1);
    return n;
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
