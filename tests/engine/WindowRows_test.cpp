// The row groups of a window against a plain scan of the rows: the rows like a row with one
// column left out (or none), the first rows with another value in the left-out column, the rows
// matching a pattern, and what a change of one column leaves standing.
#include "engine/WindowRows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// GCC cannot follow how TNT's matrix moves its row pointer back before freeing it.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"

namespace {

using Matrix = TNT::Matrix<long>;

Matrix matrixOf(const std::vector<std::vector<long>>& rows) {
    Matrix m(static_cast<int>(rows.size()), static_cast<int>(rows.front().size()), 0L);
    for (int r = 0; r < m.num_rows(); ++r)
        for (int c = 0; c < m.num_cols(); ++c) m[r][c] = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    return m;
}

// The rows equal to the cells in every column but leftOut, ascending.
std::vector<int> scanLike(const Matrix& m, const long* cells, int leftOut) {
    std::vector<int> rows;
    for (int r = 0; r < m.num_rows(); ++r) {
        bool same = true;
        for (int c = 0; c < m.num_cols() && same; ++c) same = c == leftOut || m[r][c] == cells[c];
        if (same) rows.push_back(r);
    }
    return rows;
}

std::vector<int> asVector(tessel::RowGroups::Rows rows) { return std::vector<int>(rows.begin(), rows.end()); }

// Every row of the matrix, every left-out column (and none): the groups give what a scan gives.
void expectLikeScan(tessel::RowGroups& groups, const Matrix& m) {
    for (int r = 0; r < m.num_rows(); ++r) {
        for (int leftOut = 0; leftOut <= m.num_cols(); ++leftOut) {
            SCOPED_TRACE("row " + std::to_string(r) + ", left out " + std::to_string(leftOut));
            const std::vector<int> like = scanLike(m, m[r], leftOut);
            EXPECT_EQ(asVector(groups.rowsLike(m[r], leftOut)), like);
            if (leftOut == m.num_cols()) continue;
            // The rows with another value in the left-out column, in order, one call after another.
            std::vector<int> others, got;
            for (int k : like)
                if (m[k][leftOut] != m[r][leftOut]) others.push_back(k);
            const long value = m[r][leftOut];
            for (int k = groups.firstRowWithOther(m[r], leftOut, value, -1); k >= 0;
                 k = groups.firstRowWithOther(m[r], leftOut, value, k))
                got.push_back(k);
            EXPECT_EQ(got, others);
            std::vector<long> pattern(m[r], m[r] + m.num_cols());
            pattern[static_cast<std::size_t>(leftOut)] = 0;
            EXPECT_EQ(groups.rowsMatching(pattern, leftOut), like);
        }
    }
}

}  // namespace

TEST(WindowRows, GroupsFindWhatAScanFinds) {
    // Repeated rows, rows that differ in one column only, in two columns, and a row of its own;
    // many rows of one group, so that the groups' table holds several of them.
    std::vector<std::vector<long>> rows = {{1, 2, 3, 4}, {1, 2, 5, 4}, {1, 2, 3, 4}, {1, 7, 3, 4}, {9, 9, 9, 9},
                                           {1, 2, 5, 4}, {1, 7, 5, 4}, {1, 2, 3, 8}, {1, 2, 6, 4}};
    for (long v = 10; v < 40; ++v) rows.push_back({1, v, 3, 4});
    const Matrix m = matrixOf(rows);
    tessel::RowGroups groups(m);
    expectLikeScan(groups, m);
    // An unknown row belongs to no group.
    const long unknown[] = {5, 5, 5, 5};
    EXPECT_TRUE(groups.rowsLike(unknown, 4).empty());
    EXPECT_EQ(groups.firstRowWithOther(unknown, 1, 5, -1), -1);
}

TEST(WindowRows, AChangedColumnIsGroupedAgain) {
    Matrix m = matrixOf({{1, 2, 3, 4}, {1, 2, 5, 4}, {1, 6, 3, 4}, {1, 6, 5, 4}, {1, 2, 3, 4}});
    tessel::RowGroups groups(m);
    expectLikeScan(groups, m);  // every grouping made, every first row and match remembered
    // Column 2 generalised: 3 and 5 become one class, 100.
    for (int r = 0; r < m.num_rows(); ++r)
        if (m[r][2] == 3 || m[r][2] == 5) m[r][2] = 100;
    groups.columnChanged(2);
    expectLikeScan(groups, m);
    // Then column 1: 2 and 6 become 200.
    for (int r = 0; r < m.num_rows(); ++r) m[r][1] = 200;
    groups.columnChanged(1);
    expectLikeScan(groups, m);
}
