// The map from edge id to edge of the graph store: an open-addressing hash table with linear
// probing and backward-shift deletion, laid out so that the edges of one trail (ids t*1000 + k)
// land in consecutive slots, which makes walking a trail edge by edge cheap.
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace tessel {

template <class Value>
class EdgeIndex {
    static_assert(std::is_trivially_copyable_v<Value>, "slots are moved around by plain copies");

public:
    EdgeIndex() = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return slots_.size(); }

    // Drops every entry and the table's memory.
    void clear() {
        std::vector<Slot>().swap(slots_);
        size_ = 0;
        hasMinKey_ = false;
    }

    // Makes room for n entries (the table then is at most 7/10 full) without growing on the way.
    void reserve(std::size_t n) {
        const std::size_t wanted = std::max(kMinCapacity, n / 7 * 10 + n % 7 * 10 / 7 + 1);
        if (wanted > slots_.size()) rehash(wanted);
    }

    Value* find(long key) {
        if (key == kEmpty) return hasMinKey_ ? &minKeyValue_ : nullptr;
        if (slots_.empty()) return nullptr;
        for (std::size_t i = home(key);; i = next(i)) {
            Slot& slot = slots_[i];
            if (slot.key == key) return &slot.value;
            if (slot.key == kEmpty) return nullptr;
        }
    }
    const Value* find(long key) const { return const_cast<EdgeIndex*>(this)->find(key); }
    bool contains(long key) const { return find(key) != nullptr; }

    // Starts bringing the key's first slot into the cache, for a lookup soon after.
    void prefetch(long key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
    }

    // Enters key -> value unless the key is present, in which case nothing changes.
    // True when the entry was added.
    bool insert(long key, const Value& value) {
        if (key == kEmpty) {
            if (hasMinKey_) return false;
            hasMinKey_ = true;
            minKeyValue_ = value;
            ++size_;
            return true;
        }
        if ((size_ + 1) * kMaxLoadDen > slots_.size() * kMaxLoadNum)
            rehash(slots_.empty() ? kMinCapacity : slots_.size() * 2);
        for (std::size_t i = home(key);; i = next(i)) {
            Slot& slot = slots_[i];
            if (slot.key == key) return false;
            if (slot.key == kEmpty) {
                slot.key = key;
                slot.value = value;
                ++size_;
                return true;
            }
        }
    }

    // Removes the key's entry; true when there was one. Later entries of the probe run move
    // back into the gap, so lookups never need tombstones.
    bool erase(long key) {
        if (key == kEmpty) {
            if (!hasMinKey_) return false;
            hasMinKey_ = false;
            --size_;
            return true;
        }
        if (slots_.empty()) return false;
        std::size_t i = home(key);
        for (;; i = next(i)) {
            if (slots_[i].key == key) break;
            if (slots_[i].key == kEmpty) return false;
        }
        std::size_t gap = i;
        for (std::size_t j = next(gap); slots_[j].key != kEmpty; j = next(j)) {
            const std::size_t want = home(slots_[j].key);
            // The entry at j may fill the gap when the gap lies on its probe path (want .. j).
            if (distance(want, j) >= distance(gap, j)) {
                slots_[gap] = slots_[j];
                gap = j;
            }
        }
        slots_[gap].key = kEmpty;
        --size_;
        return true;
    }

    // Calls f(key, value) for every entry, in no particular order.
    template <class F>
    void forEach(F f) const {
        if (hasMinKey_) f(kEmpty, minKeyValue_);
        for (const Slot& slot : slots_)
            if (slot.key != kEmpty) f(slot.key, slot.value);
    }

private:
    struct Slot {
        long key;
        Value value;
    };

    // The smallest long marks a free slot; an entry under that key lives beside the table.
    static constexpr long kEmpty = LONG_MIN;
    static constexpr std::size_t kMinCapacity = 16;
    // Grow beyond 8/10 full: trails arrive as runs of neighbouring slots, which lengthens probes.
    // Any capacity works (no power of two), so a reserved table wastes little memory.
    static constexpr std::size_t kMaxLoadNum = 8;
    static constexpr std::size_t kMaxLoadDen = 10;

    __extension__ using Wide = unsigned __int128;

    std::size_t next(std::size_t i) const { return ++i == slots_.size() ? 0 : i; }
    std::size_t distance(std::size_t from, std::size_t to) const {
        return to >= from ? to - from : to + slots_.size() - from;
    }

    // Trail number mixed into a random place, position added on top: a trail's edges are neighbours.
    std::size_t home(long key) const {
        const std::uint64_t u = static_cast<std::uint64_t>(key);
        std::uint64_t h = u / 1000;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        const std::size_t capacity = slots_.size();
        const auto base = static_cast<std::size_t>((static_cast<Wide>(h) * capacity) >> 64);
        std::size_t position = static_cast<std::size_t>(u % 1000);
        if (position >= capacity) position %= capacity;
        const std::size_t i = base + position;
        return i >= capacity ? i - capacity : i;
    }

    void rehash(std::size_t capacity) {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(capacity, Slot{kEmpty, Value{}});
        for (const Slot& slot : old) {
            if (slot.key == kEmpty) continue;
            std::size_t i = home(slot.key);
            while (slots_[i].key != kEmpty) i = next(i);
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
    bool hasMinKey_ = false;
    Value minKeyValue_{};
};

}  // namespace tessel
