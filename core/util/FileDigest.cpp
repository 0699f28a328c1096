/*
 * Streams the file through a 64 KiB buffer, folding each byte into the hash. The unique_ptr closes
 * the file on every path, thrown errors included.
 */
#include "FileDigest.h"

#include "FatalError.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace tessel {

std::string fileDigest(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) throw FatalError("Error: cannot read " + path + ": " + std::strerror(errno));
    std::uint64_t hash = 0xcbf29ce484222325ull;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), file.get());
        for (std::size_t i = 0; i < n; ++i) {
            hash ^= buffer[i];
            hash *= 0x100000001b3ull;
        }
        // A short read ends the loop both at end of file and on an error; ferror below tells them
        // apart, so a failed read throws instead of yielding a digest.
        if (n < buffer.size()) break;
    }
    if (std::ferror(file.get())) throw FatalError("Error: read error in " + path);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

}  // namespace tessel
