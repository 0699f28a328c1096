/*
 * Reads a whole file into memory and decodes little-endian int32, float and double fields from it.
 * It fails with the file name, the current context and the byte offset whenever a field or a
 * counted run would pass the end.
 */
#include "patterns/RecordIO.h"

#include "util/FatalError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessel {

RecordInput RecordInput::fromFile(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FatalError("Error: cannot read " + file + ": " + std::strerror(errno));
    std::vector<char> bytes;
    struct stat st;
    // The size only sets the reservation; reading still runs until read returns 0.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // errno is saved before close, which may change it.
            const int error = errno;
            ::close(fd);
            throw FatalError("Error: cannot read " + file + ": " + std::strerror(error));
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    return RecordInput(file, std::move(bytes));
}

void RecordInput::fail(const std::string& problem) const {
    std::string message = "Error: " + file_ + ": " + problem + " (";
    if (!context_.empty()) message += context_ + ", ";
    message += "byte " + std::to_string(pos_) + ")";
    throw FatalError(message);
}

void RecordInput::take(void* out, std::size_t n, const char* what) {
    // Every getter passes through this check, so reading never runs past the buffer.
    if (remaining() < n)
        fail(std::string("the file ends inside the ") + what + " field; it is truncated or not a patterns file");
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
}

std::uint32_t RecordInput::getUint32(const char* what) {
    unsigned char b[4];
    take(b, 4, what);
    // Byte 0 is the least significant: 01 02 00 00 gives 0x0201, which is 513.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::int32_t RecordInput::getInt32(const char* what) { return static_cast<std::int32_t>(getUint32(what)); }

float RecordInput::getFloat(const char* what) {
    const std::uint32_t bits = getUint32(what);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double RecordInput::getDouble(const char* what) {
    unsigned char b[8];
    take(b, 8, what);
    std::uint64_t bits = 0;
    // Starting at b[7] leaves b[0] in the low byte, matching putDouble.
    for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void RecordInput::requireEntries(std::uint64_t count, std::size_t entryBytes, const char* what) const {
    // Dividing instead of multiplying keeps a large count from overflowing. With 100 bytes left
    // and 56-byte entries, count 2 fails because 2 > 1.
    if (entryBytes > 0 && count > remaining() / entryBytes)
        fail(std::string(what) + " " + std::to_string(count) + " runs past the end of the file");
}

std::int32_t RecordInput::getCount(const char* what, std::size_t entryBytes) {
    const std::int32_t count = getInt32(what);
    if (count < 0) {
        // Rewinds so that the message reports the offset of the count field itself.
        pos_ -= 4;
        fail(std::string(what) + " " + std::to_string(count) + " is negative");
    }
    requireEntries(static_cast<std::uint64_t>(count), entryBytes, what);
    return count;
}

}  // namespace tessel
