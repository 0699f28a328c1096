// Reads a patterns file back field by field for tests: little-endian counts and records laid out
// as the record writers lay them out, with every byte accounted for.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Keeps only the class fields the tests compare; the others are skipped by their byte widths.
struct DecodedClass {
    long id = 0;
    long patternId = 0;
    int capacity = 0;
    int hierarchyLevel = 0;
    std::map<long, int> content;
};

struct DecodedPattern {
    std::vector<long> sequence;
    long id = 0;
    long signature = 0;
    int capacity = 0;
    int hierarchyLevel = 0;
    // Pairs of a key and an unsigned value, read from the pattern's slot list.
    std::vector<std::pair<long, unsigned>> slotRefs;
    std::vector<long> classIds;
};

struct DecodedPatternsFile {
    std::vector<DecodedClass> classes;
    std::vector<DecodedPattern> patterns;
    std::multiset<std::pair<long, long>> members;  // (member id, class id)
};

class PatternsFileDecoder {
public:
    explicit PatternsFileDecoder(std::string bytes) : bytes_(std::move(bytes)) {}

    // Three counted sections follow one another: classes, patterns, then (member, class) pairs.
    // Each count is a 32-bit little-endian integer.
    DecodedPatternsFile decode() {
        DecodedPatternsFile file;
        for (long n = count(); n > 0; --n) file.classes.push_back(decodeClass());
        for (long n = count(); n > 0; --n) file.patterns.push_back(decodePattern());
        for (long n = count(); n > 0; --n) {
            // The member is read in its own statement because the order in which function
            // arguments are evaluated is unspecified, and the member must be read before the class
            // id.
            const long member = int32();
            file.members.emplace(member, int32());
        }
        // Every byte must belong to a field, so leftover bytes fail the decode.
        if (pos_ != bytes_.size()) throw std::runtime_error("bytes left after the member entries");
        return file;
    }

private:
    DecodedClass decodeClass() {
        DecodedClass c;
        c.id = int32();
        c.patternId = int32();
        skip(4 * 6);  // signature, sequence loc, total occ, total occ in class, validations, further int
        skip(4);      // mean length
        c.capacity = static_cast<int>(int32());
        c.hierarchyLevel = static_cast<int>(int32());
        // Each list starts with its count; unique paths take 8 bytes per entry and flows take 12.
        for (long n = count(); n > 0; --n) skip(8);   // unique paths
        for (long n = count(); n > 0; --n) skip(12);  // flows
        for (long n = count(); n > 0; --n) {
            const long key = int32();
            c.content.emplace(key, static_cast<int>(int32()));
        }
        return c;
    }

    DecodedPattern decodePattern() {
        DecodedPattern p;
        long length = uint32();
        // The sequence is a length and an element width that must be 4, followed by that many
        // 32-bit ids.
        if (int32() != 4) throw std::runtime_error("element width is not 4");
        for (; length > 0; --length) p.sequence.push_back(int32());
        // The row table gets the same width check and is then skipped as rows times 4 bytes.
        long rows = uint32();
        if (int32() != 4) throw std::runtime_error("row width is not 4");
        skip(4 * rows);
        p.id = int32();
        p.signature = int32();
        skip(4 + 4);  // significance, length
        p.capacity = static_cast<int>(int32());
        skip(4 + 4);  // flow, unique paths
        p.hierarchyLevel = static_cast<int>(int32());
        skip(8 + 4 + 4 + 4 + 8 * 4);  // bundle
        for (long n = count(); n > 0; --n) {
            // The key is read first, in its own statement, for the same ordering reason as the
            // members.
            const long key = int32();
            p.slotRefs.emplace_back(key, static_cast<unsigned>(uint32()));
        }
        for (long n = count(); n > 0; --n) p.classIds.push_back(int32());
        return p;
    }

    long count() {
        const long n = int32();
        // A negative count is refused rather than read as an empty list.
        if (n < 0) throw std::runtime_error("negative count");
        return n;
    }
    // Casting through std::int32_t turns the upper half of the unsigned range negative; for
    // example, 0xFFFFFFFF becomes -1.
    long int32() { return static_cast<std::int32_t>(uint32()); }
    long uint32() {
        // pos_ never passes the size, so the subtraction does not wrap; fewer than 4 bytes left
        // throws.
        if (bytes_.size() - pos_ < 4) throw std::runtime_error("the file ends inside a field");
        std::uint32_t value = 0;
        // Little-endian: the loop starts at the highest byte, pos_ + 3, and shifts each lower byte
        // in below it, so the bytes 01 00 00 00 give 1.
        for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes_[pos_ + static_cast<std::size_t>(i)]);
        pos_ += 4;
        return static_cast<long>(value);
    }
    void skip(long n) {
        // Both a negative width and a skip past the end throw.
        if (n < 0 || static_cast<std::size_t>(n) > bytes_.size() - pos_) throw std::runtime_error("the file ends inside a record");
        pos_ += static_cast<std::size_t>(n);
    }

    std::string bytes_;
    std::size_t pos_ = 0;
};

inline DecodedPatternsFile decodePatternsFile(const std::string& bytes) { return PatternsFileDecoder(bytes).decode(); }
