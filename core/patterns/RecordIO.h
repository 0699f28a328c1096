// Little-endian fields of the binary patterns file: a writer that gathers a record's bytes, and a
// bounds-checked reader over a whole file in memory that names the file when it runs out.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tessel {

// How an element id is written with a threshold and an offset: ids at or above the threshold are
// patterns and classes and move with them; words below it stay, and so does 0, the end vertex and
// slot marker, whatever the threshold.
inline long shiftedId(long id, long threshold, int offset) { return id >= threshold && id != 0 ? id + offset : id; }

class RecordOutput {
public:
    void putInt32(long value) { put(static_cast<std::uint32_t>(static_cast<std::int32_t>(value))); }
    void putUint32(std::uint64_t value) { put(static_cast<std::uint32_t>(value)); }
    void putFloat(float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        put(bits);
    }
    void putDouble(double value) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>(bits >> (8 * i)));
    }

    const std::string& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    void put(std::uint32_t bits) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<char>(bits >> (8 * i)));
    }
    std::string bytes_;
};

class RecordInput {
public:
    RecordInput(std::string file, std::vector<char> bytes) : file_(std::move(file)), bytes_(std::move(bytes)) {}
    // Reads the whole file; throws FatalError "Error: cannot read FILE: reason" when it cannot.
    static RecordInput fromFile(const std::string& file);

    std::int32_t getInt32(const char* what);
    std::uint32_t getUint32(const char* what);
    float getFloat(const char* what);
    double getDouble(const char* what);
    // A count field: an int32 that must not be negative and whose entries of entryBytes each
    // must fit in what is left of the file.
    std::int32_t getCount(const char* what, std::size_t entryBytes);
    // Fails unless count entries of entryBytes each fit in what is left of the file.
    void requireEntries(std::uint64_t count, std::size_t entryBytes, const char* what) const;

    // Names the record being read in error messages ("pattern 3 of 10").
    void setContext(std::string context) { context_ = std::move(context); }
    std::size_t offset() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    const std::string& file() const { return file_; }

    // Throws FatalError "Error: FILE: <problem> (<context>, byte N)".
    [[noreturn]] void fail(const std::string& problem) const;

private:
    void take(void* out, std::size_t n, const char* what);

    std::string file_;
    std::vector<char> bytes_;
    std::size_t pos_ = 0;
    std::string context_;
};

}  // namespace tessel
