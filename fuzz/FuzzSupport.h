// What every fuzz target shares: a scratch directory of its own for readers that take file
// names, a way to cut one input into the several files a reader needs, and a quiet console.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class RepDataStruct;

namespace fuzz {

// The bytes libFuzzer hands over, as text.
inline std::string_view bytes(const std::uint8_t* data, std::size_t size) {
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// A directory made once per process (under /dev/shm, else $TMPDIR or /tmp) and removed with
// what it holds when the process exits normally, so that targets can write the same few file
// names again and again.
class ScratchDir {
public:
    static ScratchDir& get();

    // The full name of a file in the directory.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes the bytes to the named file, replacing it; returns its full name.
    std::string write(const std::string& name, std::string_view content) const;
    const std::string& path() const { return path_; }

private:
    ScratchDir();
    std::string path_;
};

// Cuts the input at every occurrence of the separator line, into at most maxParts parts (the
// last part keeps any further separators). An input without one is a single part.
std::vector<std::string_view> splitParts(std::string_view input, std::size_t maxParts);

// The line that separates the files of one input: "\n@@\n" (seeds and the dictionary use it).
inline constexpr std::string_view kPartSeparator = "\n@@\n";

// The graph store of 200 000 vertices takes long to make, so targets that load graphs keep one
// for the whole run; this makes it as a fresh one would be for loading: no edges, no lexicon,
// nothing indexed. indexed: whether the last load's trails were indexed (a failed load leaves
// the index it prepared while reading, which indexing drops).
RepDataStruct& graphStore();
void emptyGraphStore(RepDataStruct& store, bool indexed);

// Sends std::cout and std::cerr to nowhere: the readers' progress marks and warnings would
// only slow the run and bury libFuzzer's own output. Sanitizer reports are not affected.
void silenceConsole();

}  // namespace fuzz
