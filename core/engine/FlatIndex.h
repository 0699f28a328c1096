// A table from 64-bit keys to ints by open addressing: no allocation per entry and one probe
// run per lookup, for the lookups that the counting of candidates makes per cell.
#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <vector>

namespace tessel {

class FlatIndex {
public:
    std::size_t size() const { return size_; }

    // Makes room for the entries at once, so that adding them never grows the table.
    void reserve(std::size_t entries) {
        std::size_t slots = 64;
        while (slots * 3 < (entries + 1) * 4) slots *= 2;
        if (slots > slots_.size()) grow(slots);
    }

    // Drops every entry (the table keeps its room).
    void clear() {
        for (Slot& slot : slots_) slot.key = kFree;
        size_ = 0;
    }

    // The value under the key, or null.
    int* find(std::uint64_t key) {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = mix(key) & mask;; i = (i + 1) & mask) {
            if (slots_[i].key == key) return &slots_[i].value;
            if (slots_[i].key == kFree) return nullptr;
        }
    }

    // The value under the key; a new key gets -1. The reference holds until the next call.
    int& at(std::uint64_t key) {
        if ((size_ + 1) * 4 > slots_.size() * 3) grow(slots_.empty() ? 64 : slots_.size() * 2);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = mix(key) & mask;
        while (slots_[i].key != kFree && slots_[i].key != key) i = (i + 1) & mask;
        if (slots_[i].key == kFree) {
            slots_[i].key = key;
            slots_[i].value = -1;
            ++size_;
        }
        return slots_[i].value;
    }

    // Calls f(key, value) for every entry.
    template <class F>
    void forEach(F f) const {
        for (const Slot& slot : slots_)
            if (slot.key != kFree) f(slot.key, slot.value);
    }

private:
    static constexpr std::uint64_t kFree = ~std::uint64_t{0};  // no key is ever all ones

    static std::size_t mix(std::uint64_t key) {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }

    void grow(std::size_t slots) {
        std::vector<Slot> old(slots);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.key == kFree) continue;
            std::size_t i = mix(slot.key) & mask;
            while (slots_[i].key != kFree) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    // Key and value side by side: a lookup reads one place.
    struct Slot {
        std::uint64_t key = kFree;
        int value = -1;
    };
    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

}  // namespace tessel
