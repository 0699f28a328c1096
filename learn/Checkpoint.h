// Checkpoints of a learning run: where the driver stands (epoch, search paths done, the order of
// the epoch, the generator, the record so far, how long the logs were) and the engine's whole
// state, in one file in the staging directory. A checkpoint is written under another name and
// renamed over the last one, so that a kill at any moment leaves a whole one.
#pragma once

#include "Progress.h"
#include "Summary.h"
#include "Trails.h"

#include <cstdint>
#include <string>
#include <vector>

class PatternAcquisition;

namespace tessel {
class StateWriter;
}

namespace learn {

inline constexpr const char* CHECKPOINT_FILE = "checkpoint.dat";

struct DriverState {
    long epoch = 1;         // the epoch to go on with
    long done = 0;          // its search paths done
    bool midEpoch = false;  // order, partial and before describe the epoch begun
    bool finished = false;  // learning is over (record.exitReason says why); only the outputs remain
    // Written as learning begins: the run's switches and input, without a learning state (a
    // resume from it learns from the start again).
    bool fresh = false;
    std::vector<Trail> selected;  // the search paths of every epoch
    std::vector<Trail> order;     // of the epoch begun
    std::uint64_t random = 0;     // the generator of the shuffled orders
    EpochRecord partial;          // the epoch begun, as far as it went
    Counts before;                // the store's counts when it began
    RunRecord record;             // the epochs ended, the initial counts, the exit reason once finished
    std::vector<long> loadedIds;  // the patterns the input project had
    double seconds = 0;           // of the whole run so far
    std::uint64_t logBytes = 0, trailLogBytes = 0, consoleBytes = 0;
};

// Where a checkpoint stands, in words: "epoch 2, 1000 of 5000 search paths" or "after epoch 3".
std::string placeText(const DriverState& state);

// Writes CHECKPOINT_FILE in the current directory: the switches and origin (texts that a resume
// compares), the driver state and the project's learning state. Throws RunError naming the
// file and the reason; the last checkpoint then stands.
// buffer holds the bytes while they are written; one kept from checkpoint to checkpoint saves
// growing a new one each time.
// The project is not read for a state marked fresh (and may be null then).
void writeCheckpoint(const std::string& switches, const std::string& origin, const DriverState& state,
                     const PatternAcquisition* project, tessel::StateWriter& buffer);

struct Checkpoint {
    std::string file;
    std::string switches, origin;
    DriverState driver;
    std::vector<char> bytes;       // the whole file
    std::size_t engineOffset = 0;  // where the project's state begins in it
};

// Reads a checkpoint file; throws RunError naming it when it cannot be read or is not one.
Checkpoint readCheckpoint(const std::string& file);

// Only what a checkpoint says of itself (switches, origin, place), without the state: cheap
// enough to describe one in a message. Nothing when the file is not a checkpoint.
bool peekCheckpoint(const std::string& file, std::string& switches, DriverState& state);

}  // namespace learn
