// The rows that one window gathers, kept for the next window with the same ends and distance:
// the generalised and the raw matrix, the rows' first edge ids, and the rows grouped by their
// cells with one column left out, so that the rows like a given row are found without reading
// all of them. The groups of one left-out column lie in flat arrays (a table of hashes, the
// groups' rows one after another), so that making and dropping them costs a few allocations
// rather than one per group.
#pragma once

#include "engine/DistinctValues.h"
#include "util/TntMatrix.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

namespace tessel {

class RowGroups {
public:
    // A run of row numbers, ascending, inside the groups' flat array.
    struct Rows {
        const int* first = nullptr;
        const int* last = nullptr;
        const int* begin() const { return first; }
        const int* end() const { return last; }
        bool empty() const { return first == last; }
        std::size_t size() const { return static_cast<std::size_t>(last - first); }
    };

    explicit RowGroups(const TNT::Matrix<long>& m)
        : m_(&m), byColumn_(static_cast<std::size_t>(m.num_cols() > 0 ? m.num_cols() + 1 : 1)) {}

    // The rows whose cells may equal the given ones in every column but the left-out one (all
    // columns when leftOut is the column count), in row order. Equal hashes are not checked here.
    Rows rowsLike(const long* cells, int leftOut) {
        const Grouping& g = grouping(leftOut);
        const int group = g.find(hashRow(cells, leftOut));
        if (group < 0) return {};
        return {g.rows.data() + g.start[static_cast<std::size_t>(group)],
                g.rows.data() + g.start[static_cast<std::size_t>(group) + 1]};
    }

    // The first row of the group of the cells whose value in the left-out column is not the given
    // one, or -1; then the next such row after it on later calls with after set (rows in order).
    int firstRowWithOther(const long* cells, int leftOut, long value, int after) {
        Grouping& g = grouping(leftOut);
        const int group = g.find(hashRow(cells, leftOut));
        if (group < 0) return -1;
        const int* begin = g.rows.data() + g.start[static_cast<std::size_t>(group)];
        const int* end = g.rows.data() + g.start[static_cast<std::size_t>(group) + 1];
        if (after < 0) {
            // Per group, the first row of each value of the left-out column, in row order.
            if (g.firsts.empty()) g.firsts.resize(g.start.size() - 1);
            std::vector<int>& firsts = g.firsts[static_cast<std::size_t>(group)];
            if (firsts.empty()) {
                static thread_local DistinctValues seen;  // its table is made once
                seen.next();
                for (const int* r = begin; r != end; ++r)
                    if (seen.first((*m_)[*r][leftOut])) firsts.push_back(*r);
            }
            for (int r : firsts)
                if ((*m_)[r][leftOut] != value) return r;
            return -1;
        }
        // Past the first row of a value: walk the group itself.
        for (const int* it = std::upper_bound(begin, end, after); it != end; ++it)
            if ((*m_)[*it][leftOut] != value) return *it;
        return -1;
    }

    // The rows that equal the cells in every column but the left-out one, in row order.
    const std::vector<int>& rowsMatching(const std::vector<long>& cells, int leftOut) {
        auto key = std::make_pair(leftOut, cells);
        auto found = matching_.find(key);
        if (found != matching_.end()) return found->second;
        std::vector<int> rows;
        const int columns = m_->num_cols();
        for (int r : rowsLike(cells.data(), leftOut)) {
            const long* row = (*m_)[r];
            bool same = true;
            for (int c = 0; c < columns && same; ++c) same = c == leftOut || row[c] == cells[static_cast<std::size_t>(c)];
            if (same) rows.push_back(r);
        }
        return matching_.emplace(std::move(key), std::move(rows)).first->second;
    }

    // Forgets what a change of the column's cells makes wrong: the groups that read the column,
    // and the first rows by value, which read the left-out column.
    void columnChanged(int column) {
        for (std::size_t c = 0; c < byColumn_.size(); ++c) {
            if (static_cast<int>(c) == column)
                byColumn_[c].firsts.clear();
            else
                byColumn_[c] = Grouping{};
        }
        for (auto it = matching_.begin(); it != matching_.end();)
            it = it->first.first == column ? std::next(it) : matching_.erase(it);
    }

private:
    // The rows grouped by their hash with one column left out: group numbers in order of first
    // appearance, each group's rows together in row order in one array, found through an
    // open-addressed table of the hashes.
    struct Grouping {
        bool built = false;
        std::vector<int> table;           // open-addressed by hash: a group, -1 for an empty slot
        std::vector<std::uint64_t> keys;  // per group, its hash
        std::vector<int> start;           // per group, where its rows begin in rows; one more at the end
        std::vector<int> rows;
        std::vector<std::vector<int>> firsts;  // per group, once asked for (see firstRowWithOther)

        std::size_t slotOf(std::uint64_t key) const {
            const std::size_t mask = table.size() - 1;
            std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
            while (table[slot] >= 0 && keys[static_cast<std::size_t>(table[slot])] != key) slot = (slot + 1) & mask;
            return slot;
        }
        int find(std::uint64_t key) const { return table.empty() ? -1 : table[slotOf(key)]; }
    };

    Grouping& grouping(int leftOut) {
        Grouping& g = byColumn_[static_cast<std::size_t>(leftOut)];
        if (g.built) return g;
        const int rows = m_->num_rows();
        std::size_t slots = 8;
        while (slots < 2 * static_cast<std::size_t>(rows)) slots *= 2;
        g.table.assign(slots, -1);
        std::vector<int> groupOf(static_cast<std::size_t>(rows));
        std::vector<int> counts;
        for (int r = 0; r < rows; ++r) {
            const std::uint64_t key = hashRow((*m_)[r], leftOut);
            const std::size_t slot = g.slotOf(key);
            if (g.table[slot] < 0) {
                g.table[slot] = static_cast<int>(counts.size());
                g.keys.push_back(key);
                counts.push_back(0);
            }
            const int group = g.table[slot];
            groupOf[static_cast<std::size_t>(r)] = group;
            ++counts[static_cast<std::size_t>(group)];
        }
        g.keys.shrink_to_fit();
        g.start.assign(counts.size() + 1, 0);
        for (std::size_t k = 0; k < counts.size(); ++k) g.start[k + 1] = g.start[k] + counts[k];
        g.rows.resize(static_cast<std::size_t>(rows));
        std::vector<int>& next = counts;  // where each group's next row goes
        for (std::size_t k = 0; k < counts.size(); ++k) next[k] = g.start[k];
        for (int r = 0; r < rows; ++r) g.rows[static_cast<std::size_t>(next[static_cast<std::size_t>(groupOf[static_cast<std::size_t>(r)])]++)] = r;
        g.built = true;
        return g;
    }

    std::uint64_t hashRow(const long* row, int leftOut) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL;
        for (int c = 0; c < m_->num_cols(); ++c) {
            if (c == leftOut) continue;
            h ^= static_cast<std::uint64_t>(row[c]) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        }
        return h;
    }

    const TNT::Matrix<long>* m_;
    std::vector<Grouping> byColumn_;  // by left-out column, the column count for none
    std::map<std::pair<int, std::vector<long>>, std::vector<int>> matching_;
};

struct WindowRows {
    std::unique_ptr<TNT::Matrix<long>> generalized;
    std::unique_ptr<TNT::Matrix<long>> full;
    std::vector<long> ids;
    std::unique_ptr<RowGroups> groups;
    // The distinct values of each column of the raw rows, ascending.
    std::vector<std::vector<long>> columnValues;
    // What the generalisation of the columns depended on.
    const void* store = nullptr;
    std::size_t indexedMembers = 0;
    double coverage = 0;
};

}  // namespace tessel
