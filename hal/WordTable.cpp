#include "WordTable.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace HAL {

namespace {

constexpr std::size_t kInitialSlots = 1 << 12;
constexpr std::size_t kChunkSize = 1 << 16;

inline std::uint64_t load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline std::uint32_t load4(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The first n bytes (n <= 8) as the low bytes of a word, the rest 0. Only the word's own bytes
// are read: what follows a short word may not be readable at all. Fixed-size loads that overlap
// (the same byte lands in the same place twice) instead of a copy of variable length, which
// costs a call per token.
inline std::uint64_t loadPartial(const char* p, std::size_t n) {
    if (n >= 8) return load8(p);
    if (n >= 4) return load4(p) | (static_cast<std::uint64_t>(load4(p + n - 4)) << (8 * (n - 4)));
    if (n == 0) return 0;
    const auto byte = [p](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])); };
    return byte(0) | (byte(n / 2) << (8 * (n / 2))) | (byte(n - 1) << (8 * (n - 1)));
}

}  // namespace

WordTable::WordTable() { clear(); }

void WordTable::clear() {
    slots_.assign(kInitialSlots, Entry{});
    mask_ = kInitialSlots - 1;
    size_ = 0;
    chunks_.clear();
    chunkUsed_ = chunkSize_ = 0;
}

std::uint64_t WordTable::hashOf(std::string_view word) {
    const char* p = word.data();
    std::size_t n = word.size();
    std::uint64_t h = n * 0x9E3779B97F4A7C15ull;
    while (n >= 8) {
        h = (h ^ load8(p)) * 0xff51afd7ed558ccdull;
        h ^= h >> 32;
        p += 8;
        n -= 8;
    }
    if (n > 0) h = (h ^ loadPartial(p, n)) * 0xff51afd7ed558ccdull;
    h ^= h >> 29;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 32;
    return h;
}

bool WordTable::sameWord(const Entry& entry, std::string_view word) {
    const std::size_t n = word.size();
    if (entry.word.size() != n) return false;
    const char* w = word.data();
    if (n <= 8) return load8(entry.head) == loadPartial(w, n);
    if (n <= 16) return load8(entry.head) == load8(w) && load8(entry.head + 8) == loadPartial(w + 8, n - 8);
    return std::memcmp(entry.word.data(), w, n) == 0;
}

// The slot that holds the word, or the free slot where it would go.
std::size_t WordTable::slotOf(std::string_view word, std::uint64_t hash) const {
    std::size_t i = hash & mask_;
    for (;;) {
        const Entry& e = slots_[i];
        if (e.word.empty() || sameWord(e, word)) return i;
        i = (i + 1) & mask_;
    }
}

void WordTable::add(std::string_view word) { addHashed(word, hashOf(word)); }

void WordTable::hashAndPrefetch(const std::string_view* words, std::size_t n, std::uint64_t* hashes) const {
    for (std::size_t k = 0; k < n; ++k) {
        hashes[k] = hashOf(words[k]);
        __builtin_prefetch(&slots_[hashes[k] & mask_]);
    }
}

void WordTable::addAll(const std::string_view* words, std::size_t n) {
    std::uint64_t hashes[kBatch];
    while (n > 0) {
        const std::size_t m = std::min(n, kBatch);
        hashAndPrefetch(words, m, hashes);
        for (std::size_t k = 0; k < m; ++k) addHashed(words[k], hashes[k]);
        words += m;
        n -= m;
    }
}

void WordTable::findAll(const std::string_view* words, std::size_t n, const Entry** found) const {
    std::uint64_t hashes[kBatch];
    while (n > 0) {
        const std::size_t m = std::min(n, kBatch);
        hashAndPrefetch(words, m, hashes);
        for (std::size_t k = 0; k < m; ++k) {
            const Entry& e = slots_[slotOf(words[k], hashes[k])];
            found[k] = e.word.empty() ? nullptr : &e;
        }
        words += m;
        found += m;
        n -= m;
    }
}

void WordTable::addHashed(std::string_view word, std::uint64_t hash) {
    Entry& e = slots_[slotOf(word, hash)];
    if (!e.word.empty()) {
        ++e.count;
        return;
    }
    std::memcpy(e.head, word.data(), std::min(word.size(), sizeof e.head));
    e.word = store(word);
    e.count = 1;
    if (++size_ * 2 > slots_.size()) grow();
}

const WordTable::Entry* WordTable::find(std::string_view word) const {
    const Entry& e = slots_[slotOf(word, hashOf(word))];
    return e.word.empty() ? nullptr : &e;
}

void WordTable::setIdOf(std::string_view word, long id) {
    Entry& e = slots_[slotOf(word, hashOf(word))];
    if (!e.word.empty()) setId(e, id);
}

void WordTable::setId(Entry& entry, long id) {
    entry.id = id;
    auto result = std::to_chars(entry.idText, entry.idText + sizeof entry.idText, id);
    entry.idLength = result.ec == std::errc() ? static_cast<std::uint8_t>(result.ptr - entry.idText) : 0;
}

std::vector<WordTable::Entry*> WordTable::sortedEntries() {
    std::vector<Entry*> order;
    order.reserve(size_);
    for (Entry& e : slots_)
        if (!e.word.empty()) order.push_back(&e);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->word < b->word; });
    return order;
}

// Copies the word into the arena, with slack after it for the 8-byte reads.
std::string_view WordTable::store(std::string_view word) {
    const std::size_t need = word.size() + kReadSlack;
    if (need > chunkSize_ - chunkUsed_) {
        chunkSize_ = std::max(kChunkSize, need);
        chunks_.push_back(std::make_unique<char[]>(chunkSize_));
        chunkUsed_ = 0;
    }
    char* place = chunks_.back().get() + chunkUsed_;
    std::memcpy(place, word.data(), word.size());
    chunkUsed_ += word.size();
    return std::string_view(place, word.size());
}

void WordTable::grow() {
    std::vector<Entry> old(slots_.size() * 2, Entry{});
    old.swap(slots_);
    mask_ = slots_.size() - 1;
    for (const Entry& e : old) {
        if (e.word.empty()) continue;
        std::size_t i = hashOf(e.word) & mask_;
        while (!slots_[i].word.empty()) i = (i + 1) & mask_;
        slots_[i] = e;
    }
}

}  // namespace HAL
