// Points std::cout (where the engine and the graph loader write their console lines) at another
// stream buffer while it lives, an exception included.
#pragma once

#include <iostream>
#include <streambuf>

namespace tessel {

class ConsoleRedirect {
public:
    explicit ConsoleRedirect(std::streambuf* target) : saved_(std::cout.rdbuf(target)) {}
    ~ConsoleRedirect() { std::cout.rdbuf(saved_); }
    ConsoleRedirect(const ConsoleRedirect&) = delete;
    ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

private:
    std::streambuf* saved_;
};

}  // namespace tessel
