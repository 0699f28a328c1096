// The least number of bytes each record and entry of the patterns file takes, so that a count
// read from the file can be checked against what is left of it before anything is read.
#pragma once

#include <cstddef>

namespace tessel::recordsize {

inline constexpr std::size_t kClassRecord = 56;    // 13 fixed fields and three empty maps
inline constexpr std::size_t kPatternRecord = 108;  // fixed fields, bundle, empty lists
inline constexpr std::size_t kMemberEntry = 8;
inline constexpr std::size_t kIntPair = 8;          // (int32, int32) and (int32, uint32) entries
inline constexpr std::size_t kIntDoublePair = 12;   // (int32, float64) entries
inline constexpr std::size_t kElement = 4;

}  // namespace tessel::recordsize
