// The string hash and equality used by the word tables and by keys, signatures and path hashes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

// h = 5h + c over the bytes taken as signed chars, modulo 2^32.
inline std::uint32_t hashString(std::string_view s) {
    std::uint32_t h = 0;
    for (char c : s) h = 5u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
    return h;
}

struct HashString {
    std::size_t operator()(const std::string& s) const { return hashString(s); }
};

struct EqString {
    bool operator()(const std::string& a, const std::string& b) const { return a == b; }
};

}  // namespace tessel
