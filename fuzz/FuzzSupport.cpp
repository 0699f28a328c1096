#include "FuzzSupport.h"

#include "graph/RepDataStruct.h"
#include "util/NullBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iostream>
#include <streambuf>
#include <unistd.h>

namespace fuzz {

namespace {

void removeScratch(const std::string& path) {
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") ::unlink((path + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

// Memory-backed when possible: on a disk file system, replacing a file's contents again and again
// makes the kernel write each version out, which costs more than the readers themselves.
std::string scratchBase() {
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

}  // namespace

ScratchDir& ScratchDir::get() {
    static ScratchDir dir;
    return dir;
}

ScratchDir::ScratchDir() {
    std::string pattern = scratchBase() + "/tessel-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "fuzz: cannot make a scratch directory %s: %s\n", pattern.c_str(), std::strerror(errno));
        std::abort();
    }
    path_ = pattern;
    static std::string removeAtExit;
    removeAtExit = path_;
    std::atexit([] { removeScratch(removeAtExit); });
}

std::string ScratchDir::write(const std::string& name, std::string_view content) const {
    const std::string full = file(name);
    // A new file each time rather than the old one truncated (see scratchBase).
    ::unlink(full.c_str());
    const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "fuzz: cannot write %s: %s\n", full.c_str(), std::strerror(errno));
        std::abort();
    }
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "fuzz: cannot write %s: %s\n", full.c_str(), std::strerror(errno));
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return full;
}

std::vector<std::string_view> splitParts(std::string_view input, std::size_t maxParts) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < maxParts) {
        const std::size_t at = input.find(kPartSeparator);
        if (at == std::string_view::npos) break;
        // The line end before the separator belongs to the part it ends.
        parts.push_back(input.substr(0, at + 1));
        input.remove_prefix(at + kPartSeparator.size());
    }
    parts.push_back(input);
    return parts;
}

RepDataStruct& graphStore() {
    static RepDataStruct* store = new RepDataStruct("", "fuzz");
    return *store;
}

void emptyGraphStore(RepDataStruct& store, bool indexed) {
    if (!indexed) store.indexTrails();
    // Edges leave only vertices up to the highest source read (the loops of loading included).
    const std::size_t last = std::min(static_cast<std::size_t>(std::max(store.uniqueId, 0)), store.vertexTable.size() - 1);
    for (std::size_t v = 0; v <= last; ++v) boost::clear_out_edges(store.vertexTable[v], store.graph);
    store.edgeIndex.clear();
    decltype(store.outEdgeCache)().swap(store.outEdgeCache);
    store.wordToId.clear();
    std::vector<std::string>().swap(store.idToWord);
    store.numTrails = 0;
    store.totalLetters = 0;
    store.uniqueId = 0;
    // Now and then, make sure that no edge was left behind.
    static unsigned calls = 0;
    if (++calls % 1024 == 0 && store.numEdges() != 0) {
        std::fprintf(stderr, "fuzz: edges left after emptying the graph store\n");
        std::abort();
    }
}

void silenceConsole() {
    static tessel::NullBuffer null;
    std::cout.rdbuf(&null);
    std::cerr.rdbuf(&null);
}

}  // namespace fuzz
