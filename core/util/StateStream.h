// The learning state as bytes: a writer that appends plain fields, and a bounds-checked reader
// that names what it reads when the bytes run out. Used for checkpoints, which are read back only
// by the same build on the same machine, so fields are written in the machine's own layout.
//
// Unordered maps are saved with their bucket count and in iteration order, and restored so that
// they iterate in that same order again and grow the same way afterwards: where a later walk over
// such a map decides what is written or learned, a restored run must walk it as the first did.
#pragma once

#include "util/FatalError.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessel {

// Fields copied as bytes: trivially copyable types, and pairs of them.
template <class T>
struct PlainField : std::is_trivially_copyable<T> {};
template <class A, class B>
struct PlainField<std::pair<A, B>> : std::bool_constant<PlainField<A>::value && PlainField<B>::value> {};

class StateWriter {
public:
    template <class T>
    void put(const T& value) {
        static_assert(PlainField<T>::value, "plain fields only");
        bytes_.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void putCount(std::size_t n) { put(static_cast<std::uint64_t>(n)); }
    void putString(const std::string& text) {
        putCount(text.size());
        bytes_.append(text);
    }
    template <class T>
    void putVector(const std::vector<T>& values) {
        static_assert(PlainField<T>::value, "plain fields only");
        putCount(values.size());
        if (!values.empty()) bytes_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
    const std::string& bytes() const { return bytes_; }
    // Empties the writer and keeps its memory, for the next state of about the same size.
    void clear() { bytes_.clear(); }

private:
    std::string bytes_;
};

class StateReader {
public:
    // what names the bytes in messages ("checkpoint /path/checkpoint.dat").
    StateReader(const char* data, std::size_t size, std::string what) : data_(data), size_(size), what_(std::move(what)) {}

    template <class T>
    T get() {
        static_assert(PlainField<T>::value, "plain fields only");
        need(sizeof(T));
        T value{};
        std::memcpy(static_cast<void*>(&value), data_ + pos_, sizeof value);
        pos_ += sizeof value;
        return value;
    }
    // A count of entries of at least entryBytes each, all of which must fit in what is left.
    std::size_t getCount(std::size_t entryBytes) {
        const std::uint64_t n = get<std::uint64_t>();
        if (entryBytes > 0 && n > (size_ - pos_) / entryBytes) fail("a count passes the end of the data");
        return static_cast<std::size_t>(n);
    }
    std::string getString() {
        const std::size_t n = getCount(1);
        std::string text(data_ + pos_, n);
        pos_ += n;
        return text;
    }
    template <class T>
    std::vector<T> getVector() {
        const std::size_t n = getCount(sizeof(T));
        std::vector<T> values(n);
        if (n) std::memcpy(static_cast<void*>(values.data()), data_ + pos_, n * sizeof(T));
        pos_ += n * sizeof(T);
        return values;
    }
    bool atEnd() const { return pos_ == size_; }
    std::size_t offset() const { return pos_; }
    [[noreturn]] void fail(const std::string& why) const {
        throw FatalError(what_ + ": " + why + " (at byte " + std::to_string(pos_) + ")");
    }

private:
    void need(std::size_t n) const {
        if (n > size_ - pos_) fail("ends early");
    }
    const char* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    std::string what_;
};

// Saves an unordered map: its bucket count, then its entries in iteration order, each written by
// putEntry(writer, key, value).
template <class Map, class PutEntry>
void putUnorderedMap(StateWriter& out, const Map& map, PutEntry putEntry) {
    out.putCount(map.bucket_count());
    out.putCount(map.size());
    for (const auto& [key, value] : map) putEntry(out, key, value);
}

// Restores what putUnorderedMap saved into an empty map. getEntry(reader) returns a key and
// value. With the bucket count set first and the entries entered last first, each entry lands
// at the front of its bucket's run, and the map iterates as the saved one did; that is checked,
// and a map that does not come back the same fails the read.
template <class Map, class GetEntry>
void getUnorderedMap(StateReader& in, Map& map, std::size_t minEntryBytes, GetEntry getEntry) {
    const std::size_t buckets = in.getCount(0);
    const std::size_t n = in.getCount(minEntryBytes);
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) entries.push_back(getEntry(in));
    map.clear();
    if (buckets > 1 || n > 0) map.rehash(buckets);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!map.emplace(std::move(it->first), std::move(it->second)).second) in.fail("a key is saved twice");
    }
    bool same = map.bucket_count() == buckets || (buckets <= 1 && n == 0);
    std::size_t i = 0;
    for (auto it = map.begin(); same && it != map.end(); ++it, ++i) same = it->first == entries[i].first;
    if (!same) in.fail("a table does not come back in its saved order with this build");
}

}  // namespace tessel
