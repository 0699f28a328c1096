// A failure that ends a program run: the library throws it, main prints it and exits with 1.
#pragma once

#include <stdexcept>
#include <string>

namespace tessel {

class FatalError : public std::runtime_error {
public:
    // Which console stream the message belongs on; a few historic messages go to standard output.
    enum class Stream { Out, Err };

    explicit FatalError(const std::string& message, Stream where = Stream::Err)
        : std::runtime_error(message), stream(where) {}

    Stream stream;
};

}  // namespace tessel
