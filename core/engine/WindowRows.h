// The rows that one window gathers, kept for the next window with the same ends and distance:
// the generalised and the raw matrix, the rows' first edge ids, and the rows grouped by their
// cells with one column left out, so that the rows like a given row are found without reading
// all of them.
#pragma once

#include "engine/DistinctValues.h"
#include "util/TntMatrix.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tessel {

class RowGroups {
public:
    explicit RowGroups(const TNT::Matrix<long>& m) : m_(&m) {}

    // The rows whose cells may equal the given ones in every column but the left-out one (all
    // columns when leftOut is the column count), in row order. Equal hashes are not checked here.
    const std::vector<int>& rowsLike(const long* cells, int leftOut) {
        auto& groups = byColumn_[leftOut];
        if (groups.empty()) {
            groups.reserve(static_cast<std::size_t>(m_->num_rows()));
            for (int r = 0; r < m_->num_rows(); ++r) groups[hashRow((*m_)[r], leftOut)].push_back(r);
        }
        static const std::vector<int> none;
        const auto found = groups.find(hashRow(cells, leftOut));
        return found == groups.end() ? none : found->second;
    }

    // The first row of the group of the cells whose value in the left-out column is not the given
    // one, or -1; then the next such row after it on later calls with after set (rows in order).
    int firstRowWithOther(const long* cells, int leftOut, long value, int after) {
        const std::vector<int>& rows = rowsLike(cells, leftOut);
        if (rows.empty()) return -1;
        // Per group, the first row of each value of the left-out column, in row order.
        auto& firsts = firstByValue_[std::make_pair(leftOut, &rows)];
        if (firsts.empty()) {
            static thread_local DistinctValues seen;  // its table is made once
            seen.next();
            for (int r : rows)
                if (seen.first((*m_)[r][leftOut])) firsts.push_back(r);
        }
        if (after < 0) {
            for (int r : firsts)
                if ((*m_)[r][leftOut] != value) return r;
            return -1;
        }
        // Past the first row of a value: walk the group itself.
        for (auto it = std::upper_bound(rows.begin(), rows.end(), after); it != rows.end(); ++it)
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

    // Forgets what a change of the column's cells makes wrong: the groups that read the column.
    void columnChanged(int column) {
        for (auto it = byColumn_.begin(); it != byColumn_.end();) it = it->first == column ? std::next(it) : byColumn_.erase(it);
        for (auto it = matching_.begin(); it != matching_.end();)
            it = it->first.first == column ? std::next(it) : matching_.erase(it);
        firstByValue_.clear();
    }

private:
    std::uint64_t hashRow(const long* row, int leftOut) const {
        std::uint64_t h = 0x9E3779B97F4A7C15ULL;
        for (int c = 0; c < m_->num_cols(); ++c) {
            if (c == leftOut) continue;
            h ^= static_cast<std::uint64_t>(row[c]) + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
        }
        return h;
    }

    const TNT::Matrix<long>* m_;
    std::map<int, std::unordered_map<std::uint64_t, std::vector<int>>> byColumn_;
    std::map<std::pair<int, std::vector<long>>, std::vector<int>> matching_;
    std::map<std::pair<int, const std::vector<int>*>, std::vector<int>> firstByValue_;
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
