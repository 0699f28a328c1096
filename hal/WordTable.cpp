#include "WordTable.h"

#include <algorithm>
#include <cstring>

namespace HAL {

namespace {
constexpr std::size_t kInitialSlots = 1 << 12;
constexpr std::size_t kChunkSize = 1 << 16;
}  // namespace

WordTable::WordTable() { clear(); }

void WordTable::clear() {
    entries_.clear();
    slots_.assign(kInitialSlots, 0);
    mask_ = kInitialSlots - 1;
    chunks_.clear();
    chunkUsed_ = chunkSize_ = 0;
}

std::uint64_t WordTable::hashOf(std::string_view word) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = word.size() * k;
    const char* p = word.data();
    std::size_t n = word.size();
    while (n >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        h = (h ^ chunk) * 0xff51afd7ed558ccdull;
        h ^= h >> 31;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        std::uint64_t chunk = 0;
        std::memcpy(&chunk, p, n);
        h = (h ^ chunk) * 0xff51afd7ed558ccdull;
    }
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 29;
    return h;
}

// The slot that holds the word, or the empty slot where it would go.
std::size_t WordTable::slotOf(std::string_view word, std::uint64_t hash) const {
    std::size_t i = hash & mask_;
    for (;;) {
        std::uint32_t s = slots_[i];
        if (s == 0) return i;
        const Entry& e = entries_[s - 1];
        if (e.hash == hash && e.word == word) return i;
        i = (i + 1) & mask_;
    }
}

void WordTable::add(std::string_view word) {
    std::uint64_t hash = hashOf(word);
    std::size_t i = slotOf(word, hash);
    if (slots_[i] != 0) {
        ++entries_[slots_[i] - 1].count;
        return;
    }
    entries_.push_back(Entry{store(word), 1, -1, hash});
    slots_[i] = static_cast<std::uint32_t>(entries_.size());
    if (entries_.size() * 2 > slots_.size()) grow();
}

const WordTable::Entry* WordTable::find(std::string_view word) const {
    std::uint32_t s = slots_[slotOf(word, hashOf(word))];
    return s == 0 ? nullptr : &entries_[s - 1];
}

WordTable::Entry* WordTable::find(std::string_view word) {
    return const_cast<Entry*>(static_cast<const WordTable*>(this)->find(word));
}

std::vector<WordTable::Entry*> WordTable::sortedEntries() {
    std::vector<Entry*> order;
    order.reserve(entries_.size());
    for (Entry& e : entries_) order.push_back(&e);
    std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) { return a->word < b->word; });
    return order;
}

std::string_view WordTable::store(std::string_view word) {
    if (word.size() > chunkSize_ - chunkUsed_) {
        chunkSize_ = std::max(kChunkSize, word.size());
        chunks_.push_back(std::make_unique<char[]>(chunkSize_));
        chunkUsed_ = 0;
    }
    char* place = chunks_.back().get() + chunkUsed_;
    std::memcpy(place, word.data(), word.size());
    chunkUsed_ += word.size();
    return std::string_view(place, word.size());
}

void WordTable::grow() {
    std::vector<std::uint32_t> bigger(slots_.size() * 2, 0);
    std::size_t mask = bigger.size() - 1;
    for (std::size_t idx = 0; idx < entries_.size(); ++idx) {
        std::size_t i = entries_[idx].hash & mask;
        while (bigger[i] != 0) i = (i + 1) & mask;
        bigger[i] = static_cast<std::uint32_t>(idx + 1);
    }
    slots_.swap(bigger);
    mask_ = mask;
}

}  // namespace HAL
