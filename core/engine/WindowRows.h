// The rows that one window gathers, kept for the next window with the same ends and distance:
// the generalised and the raw matrix, the rows' first edge ids, and the rows grouped by their
// cells with one column left out, so that the rows like a given row are found without reading
// all of them.
#pragma once

#include "util/TntMatrix.h"

#include <cstdint>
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
            for (int r = 0; r < m_->num_rows(); ++r) groups[hashRow((*m_)[r], leftOut)].push_back(r);
        }
        static const std::vector<int> none;
        const auto found = groups.find(hashRow(cells, leftOut));
        return found == groups.end() ? none : found->second;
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
};

struct WindowRows {
    std::unique_ptr<TNT::Matrix<long>> generalized;
    std::unique_ptr<TNT::Matrix<long>> full;
    std::vector<long> ids;
    std::unique_ptr<RowGroups> groups;
    // What the generalisation of the columns depended on.
    std::size_t indexedMembers = 0;
    double coverage = 0;
};

}  // namespace tessel
