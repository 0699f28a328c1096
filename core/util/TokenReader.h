// Reads a text file as whitespace-separated tokens, the way stream extraction splits it, but
// through a large buffer, handing out views instead of strings. Tracks line numbers for messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class TokenReader {
public:
    // bufferSize only matters to tests that want tokens to cross buffer boundaries.
    explicit TokenReader(std::string path, std::size_t bufferSize = std::size_t{1} << 20);
    ~TokenReader();
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    // Opens the file. False with errno set when it cannot be opened; a directory gives EISDIR.
    bool open();

    // The next token, valid until the following call; false at the end of the file.
    // At least kPadding readable bytes follow the token (blanks after the data's end).
    // Throws FatalError when reading fails part way.
    bool next(std::string_view& token);

    // Up to max tokens into out, all valid until the following call; 0 at the end of the file.
    // Scans 64 bytes at a time, and lets callers work on many tokens at once (for instance to
    // overlap hash-table lookups). Line numbers are not kept up to date by it.
    std::size_t nextBatch(std::string_view* out, std::size_t max);

    // Line, from 1, of the token last returned (or of the end of the file after false).
    std::uint64_t line() const { return line_; }
    const std::string& path() const { return path_; }

private:
    bool fill(std::size_t keepFrom);
    // The tokens that lie wholly in the buffer, up to max; reads nothing.
    std::size_t scanBuffer(std::string_view* out, std::size_t max);

    std::string path_;
    int fd_ = -1;
public:
    static constexpr std::size_t kPadding = 64;

private:
    std::vector<char> buffer_;
    std::size_t capacity_ = 0;
    std::size_t initialCapacity_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool eof_ = false;
    std::uint64_t line_ = 1;
};

// The bytes that stream extraction treats as separators in the C locale.
inline bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Parses a whole token as a decimal integer (an optional sign, then digits). False otherwise.
bool parseInteger(std::string_view token, long long& value);

}  // namespace tessel
