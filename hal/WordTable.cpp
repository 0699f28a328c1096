#include "WordTable.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <sys/mman.h>

// Lookups per token are inlined into the batch loops whatever the compiler's estimate of their size.
#if defined(__GNUC__)
#define WORDTABLE_INLINE inline __attribute__((always_inline))
#else
#define WORDTABLE_INLINE inline
#endif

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

// For a word of n bytes (n <= 16), the masks that keep its bytes of the two 8-byte blocks read
// from its start.
struct HeadMask {
    std::uint64_t low[2];
};
constexpr std::uint64_t lowBytes(std::size_t n) { return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1; }
const auto kHeadMasks = [] {
    std::array<HeadMask, 17> masks{};
    for (std::size_t n = 0; n <= 16; ++n) masks[n] = {{lowBytes(n), lowBytes(n > 8 ? n - 8 : 0)}};
    return masks;
}();

// The two halves of the 128-bit product, folded into one: every bit of either factor reaches
// every bit of the result.
inline std::uint64_t fold(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ using Wide = unsigned __int128;
    const Wide product = static_cast<Wide>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
    const std::uint64_t aLow = a & 0xffffffffu, aHigh = a >> 32, bLow = b & 0xffffffffu, bHigh = b >> 32;
    const std::uint64_t ll = aLow * bLow, lh = aLow * bHigh, hl = aHigh * bLow, hh = aHigh * bHigh;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
    const std::uint64_t low = (ll & 0xffffffffu) | (mid << 32);
    const std::uint64_t high = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
    return low ^ high;
#endif
}

constexpr std::uint64_t kSeed0 = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kSeed1 = 0xff51afd7ed558ccdull;
constexpr std::uint64_t kSeed2 = 0xc4ceb9fe1a85ec53ull;

// The hash of a word from its zero-padded head; a word longer than 16 bytes also takes in the
// rest, read from its own bytes only (the last block overlaps the one before).
WORDTABLE_INLINE std::uint64_t hashOfHead(const std::uint64_t head[2], const char* p, std::size_t n) {
    std::uint64_t h = fold(head[0] ^ kSeed0, head[1] ^ kSeed1 ^ n);
    if (n > 16) {
        for (std::size_t i = 16; i + 8 < n; i += 8) h = fold(h ^ load8(p + i), kSeed2);
        h = fold(h ^ load8(p + n - 8), kSeed2);
    }
    return h;
}

}  // namespace

// Freed with std::free.
void* WordTable::allocateSlots(std::size_t bytes, std::size_t alignment) {
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const bool huge = bytes >= kHugePage;
    if (huge) alignment = kHugePage;
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, rounded);
    if (!p) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    if (huge) ::madvise(p, rounded, MADV_HUGEPAGE);
#endif
    return p;
}

WordTable::WordTable() { clear(); }

void WordTable::clear() {
    slots_.assign(kInitialSlots, Entry{});
    mask_ = kInitialSlots - 1;
    size_ = 0;
    chunks_.clear();
    chunkUsed_ = chunkSize_ = 0;
}

WordTable::Key WordTable::keyOf(std::string_view word) {
    const char* p = word.data();
    const std::size_t n = word.size();
    Key key;
    key.head[0] = loadPartial(p, n);
    key.head[1] = n > 8 ? loadPartial(p + 8, std::min<std::size_t>(n - 8, 8)) : 0;
    key.hash = hashOfHead(key.head, p, n);
    return key;
}

WORDTABLE_INLINE WordTable::Key WordTable::keyOfPadded(std::string_view word) {
    const char* p = word.data();
    const std::size_t n = word.size();
    const HeadMask& mask = kHeadMasks[std::min<std::size_t>(n, 16)];
    Key key;
    key.head[0] = load8(p) & mask.low[0];
    key.head[1] = load8(p + 8) & mask.low[1];
    key.hash = hashOfHead(key.head, p, n);
    return key;
}

// The slot that holds the word, or the free slot where it would go.
WORDTABLE_INLINE std::size_t WordTable::slotOf(std::string_view word, const Key& key) const {
    const std::size_t n = word.size();
    std::size_t i = key.hash & mask_;
    for (;;) {
        const Entry& e = slots_[i];
        if (e.word.size() == n) {
            std::uint64_t head[2];
            std::memcpy(head, e.head, sizeof head);
            if (((head[0] ^ key.head[0]) | (head[1] ^ key.head[1])) == 0 &&
                (n <= 16 || std::memcmp(e.word.data() + 16, word.data() + 16, n - 16) == 0))
                return i;
        }
        if (e.word.empty()) return i;
        i = (i + 1) & mask_;
    }
}

void WordTable::add(std::string_view word) { addKeyed(word, keyOf(word)); }

WORDTABLE_INLINE void WordTable::keysAndPrefetch(const std::string_view* words, std::size_t n, Key* keys) const {
    for (std::size_t k = 0; k < n; ++k) {
        keys[k] = keyOfPadded(words[k]);
        __builtin_prefetch(&slots_[keys[k].hash & mask_]);
    }
}

void WordTable::addAll(const std::string_view* words, std::size_t n) {
    Key keys[kBatch];
    while (n > 0) {
        const std::size_t m = std::min(n, kBatch);
        keysAndPrefetch(words, m, keys);
        for (std::size_t k = 0; k < m; ++k) addKeyed(words[k], keys[k]);
        words += m;
        n -= m;
    }
}

void WordTable::findAll(const std::string_view* words, std::size_t n, const Entry** found) const {
    Key keys[kBatch];
    while (n > 0) {
        const std::size_t m = std::min(n, kBatch);
        keysAndPrefetch(words, m, keys);
        for (std::size_t k = 0; k < m; ++k) {
            const Entry& e = slots_[slotOf(words[k], keys[k])];
            found[k] = e.word.empty() ? nullptr : &e;
        }
        words += m;
        found += m;
        n -= m;
    }
}

WORDTABLE_INLINE void WordTable::addKeyed(std::string_view word, const Key& key) {
    Entry& e = slots_[slotOf(word, key)];
    if (!e.word.empty()) {
        ++e.count;
        return;
    }
    std::memcpy(e.head, key.head, sizeof e.head);
    e.word = store(word);
    e.count = 1;
    if (++size_ * 2 > slots_.size()) grow();
}

const WordTable::Entry* WordTable::find(std::string_view word) const {
    const Entry& e = slots_[slotOf(word, keyOf(word))];
    return e.word.empty() ? nullptr : &e;
}

void WordTable::setIdOf(std::string_view word, long id) {
    Entry& e = slots_[slotOf(word, keyOf(word))];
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

// Copies the word into the arena.
std::string_view WordTable::store(std::string_view word) {
    const std::size_t need = word.size();
    if (chunks_.empty() || need > chunkSize_ - chunkUsed_) {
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
    decltype(slots_) old(slots_.size() * 2, Entry{});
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
