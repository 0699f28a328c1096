// The hash of an element text: per element a comma, its id in decimal and the character whose code
// is the id modulo 255 (no character when that is 0), hashed with h = 5h + c. Signatures, slot keys
// and path hashes are all built this way. The hash runs along with the text, so no text of any
// length is ever kept or bounded, and every text hashes as if it had been written out in full.
#pragma once

#include "util/HashString.h"

#include <cstdint>

namespace tessel {

class ElementHash {
public:
    // Appends ",<id><char>"; ids are printed as ints, as the element texts always were.
    void append(long element) {
        const int id = static_cast<int>(element);
        add(',');
        // The digits of %d, most significant first, without going through printf.
        char digits[12];
        int n = 0;
        std::uint32_t magnitude = id < 0 ? 0u - static_cast<std::uint32_t>(id) : static_cast<std::uint32_t>(id);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (id < 0) add('-');
        while (n > 0) add(digits[--n]);
        addCode(id % 255);
    }
    // Appends one raw character.
    void add(char c) {
        h_ = 5u * h_ + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        ++length_;
    }
    // Appends the character of a code (signed remainder, low 8 bits); code 0 adds nothing, as a
    // NUL written into the text ended it there.
    void addCode(int code) {
        const char c = static_cast<char>(code);
        if (c != 0) add(c);
    }

    std::uint32_t value() const { return h_; }
    // Characters of the text so far.
    std::uint32_t length() const { return length_; }

private:
    std::uint32_t h_ = 0;
    std::uint32_t length_ = 0;
};

}  // namespace tessel
