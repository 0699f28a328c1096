// A stream buffer that swallows what it is given: for the console lines of the loaders and the
// engine, and for logs nobody reads, where a caller must pass a stream.
#pragma once

#include <streambuf>

namespace tessel {

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace tessel
