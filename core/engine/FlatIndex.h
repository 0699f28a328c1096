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

    // Drops every entry (the table keeps its room).
    void clear() {
        std::fill(keys_.begin(), keys_.end(), kFree);
        size_ = 0;
    }

    // The value under the key, or null.
    int* find(std::uint64_t key) {
        if (keys_.empty()) return nullptr;
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t i = mix(key) & mask;; i = (i + 1) & mask) {
            if (keys_[i] == key) return &values_[i];
            if (keys_[i] == kFree) return nullptr;
        }
    }

    // The value under the key; a new key gets -1. The reference holds until the next call.
    int& at(std::uint64_t key) {
        if ((size_ + 1) * 4 > keys_.size() * 3) grow();
        const std::size_t mask = keys_.size() - 1;
        std::size_t i = mix(key) & mask;
        while (keys_[i] != kFree && keys_[i] != key) i = (i + 1) & mask;
        if (keys_[i] == kFree) {
            keys_[i] = key;
            values_[i] = -1;
            ++size_;
        }
        return values_[i];
    }

    // Calls f(key, value) for every entry.
    template <class F>
    void forEach(F f) const {
        for (std::size_t i = 0; i < keys_.size(); ++i)
            if (keys_[i] != kFree) f(keys_[i], values_[i]);
    }

private:
    static constexpr std::uint64_t kFree = ~std::uint64_t{0};  // no key is ever all ones

    static std::size_t mix(std::uint64_t key) {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }

    void grow() {
        std::vector<std::uint64_t> keys(keys_.empty() ? 64 : keys_.size() * 2, kFree);
        std::vector<int> values(keys.size(), -1);
        keys.swap(keys_);
        values.swap(values_);
        const std::size_t mask = keys_.size() - 1;
        for (std::size_t k = 0; k < keys.size(); ++k) {
            if (keys[k] == kFree) continue;
            std::size_t i = mix(keys[k]) & mask;
            while (keys_[i] != kFree) i = (i + 1) & mask;
            keys_[i] = keys[k];
            values_[i] = values[k];
        }
    }

    std::vector<std::uint64_t> keys_;
    std::vector<int> values_;
    std::size_t size_ = 0;
};

}  // namespace tessel
