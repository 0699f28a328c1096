// The distinct tokens of a corpus with their counts and ids: an open-addressing hash table
// whose words live in an arena, so that counting a large corpus costs no allocation per token.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace HAL {

class WordTable {
public:
    // An entry is a slot of the table and one cache line: a lookup of a word of up to 16 bytes
    // reads nothing but this line, whose address follows from the word's hash alone.
    struct alignas(64) Entry {
        char head[16] = {};     // the word's first 16 bytes, zero-padded
        std::string_view word;  // the whole word, in the table's arena; empty in a free slot
        long count = 0;
        long id = -1;
        char idText[12] = {};   // the id in decimal, for writers that print it per token
        std::uint8_t idLength = 0;
    };

    // Words passed to addAll and findAll must be followed by at least this many readable bytes
    // (the corpus reader's tokens are: its buffer ends in blanks of its own): a word of up to 16
    // bytes is read there as two whole 8-byte blocks whose bytes past the word are masked off.
    // add, find and setIdOf read nothing but the word's own bytes and take any word.
    static constexpr std::size_t kReadSlack = 16;

    WordTable();

    // Adds one occurrence of the word, entering it with count 1 when it is new.
    void add(std::string_view word);
    // The entry of the word, or nullptr. Entries move when a word is added.
    const Entry* find(std::string_view word) const;

    // add and find for many words at once; faster, since the table's memory is fetched for all
    // of them before any is compared.
    void addAll(const std::string_view* words, std::size_t n);
    void findAll(const std::string_view* words, std::size_t n, const Entry** found) const;

    // Sets an entry's id (and its decimal text).
    static void setId(Entry& entry, long id);
    // Sets the id of a word of the table; nothing when it is absent.
    void setIdOf(std::string_view word, long id);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The entries in ascending byte order of their words.
    std::vector<Entry*> sortedEntries();
    void clear();

private:
    // A word's first 16 bytes, zero-padded as in Entry::head, and its hash.
    struct Key {
        std::uint64_t head[2];
        std::uint64_t hash;
    };
    // The key of any word, from its own bytes only.
    static Key keyOf(std::string_view word);
    // The key of a word followed by kReadSlack readable bytes.
    static Key keyOfPadded(std::string_view word);
    static std::uint64_t hashOf(std::string_view word) { return keyOf(word).hash; }
    std::size_t slotOf(std::string_view word, const Key& key) const;
    void addKeyed(std::string_view word, const Key& key);
    // The keys of words followed by slack, and their home slots fetched into the cache.
    void keysAndPrefetch(const std::string_view* words, std::size_t n, Key* keys) const;
    std::string_view store(std::string_view word);
    void grow();

    static constexpr std::size_t kBatch = 64;

    // Memory for the slots. A table of 2 MiB or more asks for huge pages: its lookups land
    // anywhere in it, and with small pages many of them miss in address translation too.
    static void* allocateSlots(std::size_t bytes, std::size_t alignment);
    template <class T>
    struct SlotAllocator {
        using value_type = T;
        SlotAllocator() = default;
        template <class U>
        SlotAllocator(const SlotAllocator<U>&) {}
        T* allocate(std::size_t n) { return static_cast<T*>(allocateSlots(n * sizeof(T), alignof(T))); }
        void deallocate(T* p, std::size_t) { std::free(p); }
        template <class U>
        bool operator==(const SlotAllocator<U>&) const { return true; }
        template <class U>
        bool operator!=(const SlotAllocator<U>&) const { return false; }
    };

    std::vector<Entry, SlotAllocator<Entry>> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t chunkUsed_ = 0;
    std::size_t chunkSize_ = 0;
};

}  // namespace HAL
