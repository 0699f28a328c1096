// The distinct tokens of a corpus with their counts and ids: an open-addressing hash table
// whose words live in an arena, so that counting a large corpus costs no allocation per token.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace HAL {

class WordTable {
public:
    struct Entry {
        std::string_view word;  // points into the table's arena
        long count = 0;
        long id = -1;
        std::uint64_t hash = 0;
    };

    WordTable();

    // Adds one occurrence of the word, entering it with count 1 when it is new.
    void add(std::string_view word);
    // The entry of the word, or nullptr.
    const Entry* find(std::string_view word) const;
    Entry* find(std::string_view word);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The entries in ascending byte order of their words.
    std::vector<Entry*> sortedEntries();
    void clear();

private:
    static std::uint64_t hashOf(std::string_view word);
    std::size_t slotOf(std::string_view word, std::uint64_t hash) const;
    std::string_view store(std::string_view word);
    void grow();

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_;  // entry index + 1; 0 marks an empty slot
    std::size_t mask_ = 0;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t chunkUsed_ = 0;
    std::size_t chunkSize_ = 0;
};

}  // namespace HAL
