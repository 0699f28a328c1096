// Fixed limits of the pattern acquisition engine.
#pragma once

namespace tessel {

// A window of this length is MEX mode (the whole rest of the trail); also the id block of a trail.
inline constexpr int MAX_SEQUENCE_LENGTH = 1000;
// Outside MEX mode a window whose ends lie further apart than this ends the search path.
inline constexpr int MAX_DEGREE_OF_SEPERATION = 300;
// Passages a sequence end must exceed for boundary mode, and the least at both ends of a motif.
inline constexpr int MIN_SIGNIFICANT_ROWS = 3;
// Segment-memory entries used this many times or fewer are dropped when the memory is pruned.
inline constexpr int MAX_ELEMENTS_MEMORY = 1000;

}  // namespace tessel
