// The map from edge id to edge of the graph store: an open-addressing hash table with linear
// probing and backward-shift deletion, laid out so that the edges of one trail (ids t*1000 + k)
// land in consecutive slots, which makes walking a trail edge by edge cheap.
#pragma once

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
        mask_ = 0;
        size_ = 0;
        hasMinKey_ = false;
    }

    // Makes room for n entries without growing on the way.
    void reserve(std::size_t n) {
        std::size_t wanted = kMinCapacity;
        while (wanted * kMaxLoadNum < n * kMaxLoadDen) wanted *= 2;
        if (wanted > slots_.size()) rehash(wanted);
    }

    Value* find(long key) {
        if (key == kEmpty) return hasMinKey_ ? &minKeyValue_ : nullptr;
        if (slots_.empty()) return nullptr;
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
            Slot& slot = slots_[i];
            if (slot.key == key) return &slot.value;
            if (slot.key == kEmpty) return nullptr;
        }
    }
    const Value* find(long key) const { return const_cast<EdgeIndex*>(this)->find(key); }
    bool contains(long key) const { return find(key) != nullptr; }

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
        for (std::size_t i = home(key);; i = (i + 1) & mask_) {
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
        for (;; i = (i + 1) & mask_) {
            if (slots_[i].key == key) break;
            if (slots_[i].key == kEmpty) return false;
        }
        std::size_t gap = i;
        for (std::size_t j = (gap + 1) & mask_; slots_[j].key != kEmpty; j = (j + 1) & mask_) {
            std::size_t want = home(slots_[j].key);
            // The entry at j may fill the gap when the gap lies on its probe path (want .. j).
            if (((j - want) & mask_) >= ((j - gap) & mask_)) {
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
    // Grow beyond 7/10 full: trails arrive as runs of neighbouring slots, which lengthens probes.
    static constexpr std::size_t kMaxLoadNum = 7;
    static constexpr std::size_t kMaxLoadDen = 10;

    // Trail number mixed into a random place, position added on top: a trail's edges are neighbours.
    std::size_t home(long key) const {
        std::uint64_t u = static_cast<std::uint64_t>(key);
        std::uint64_t h = u / 1000;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h + u % 1000) & mask_;
    }

    void rehash(std::size_t capacity) {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(capacity, Slot{kEmpty, Value{}});
        mask_ = capacity - 1;
        for (const Slot& slot : old) {
            if (slot.key == kEmpty) continue;
            std::size_t i = home(slot.key);
            while (slots_[i].key != kEmpty) i = (i + 1) & mask_;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
    bool hasMinKey_ = false;
    Value minKeyValue_{};
};

}  // namespace tessel
