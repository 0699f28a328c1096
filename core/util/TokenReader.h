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
    explicit TokenReader(std::string path);
    ~TokenReader();
    TokenReader(const TokenReader&) = delete;
    TokenReader& operator=(const TokenReader&) = delete;

    // Opens the file. False with errno set when it cannot be opened; a directory gives EISDIR.
    bool open();

    // The next token, valid until the following call; false at the end of the file.
    // Throws FatalError when reading fails part way.
    bool next(std::string_view& token);

    // Line, from 1, of the token last returned (or of the end of the file after false).
    std::uint64_t line() const { return line_; }
    const std::string& path() const { return path_; }

private:
    bool fill(std::size_t keepFrom);

    std::string path_;
    int fd_ = -1;
    std::vector<char> buffer_;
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
