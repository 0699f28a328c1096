// summary.json: what a run was given, what each epoch did, and why the run stopped.
#pragma once

#include "Options.h"
#include "Origin.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace learn {

struct EpochRecord {
    long epoch = 0;
    long trails = 0;          // search paths processed
    long storingCalls = 0;    // process calls that stored a pattern
    long newPatterns = 0;     // patterns the store gained
    long newClasses = 0;      // classes the store gained
    long patterns = 0;        // in the store at the end of the epoch
    long classes = 0;
    double seconds = 0;
    bool complete = true;     // false when a signal cut it short
    long unitClasses = 0;     // --mode generalise: classes of the top level made after it
};

struct RunRecord {
    std::string indexFile, graphFile, patternsFile;  // inputs, absolute ("" for no patterns file)
    std::string output;                              // absolute
    long trailsInGraph = 0;
    long searchPaths = 0;  // after --trails
    long initialPatterns = 0, initialClasses = 0;
    long initialSizeBits = 0;
    std::vector<EpochRecord> epochs;
    std::string exitReason;  // "epochs", "converged", "interrupted", "no trails"
    std::string signal;      // the signal's name when interrupted
    long unitClasses = 0;    // --mode generalise: classes of the top level made after learning
    std::vector<std::string> resumedFrom;  // the checkpoints a killed run went on from (--resume)
    double seconds = 0;
    Origin origin;
};

// The mode, learning parameters and driver switches of a run, as summary.json records them.
nlohmann::ordered_json switchesJson(const Options& options);

// The switches that differ between two texts of switchesJson, in words naming each switch
// ("--epochs 3 here, 2 there"); empty when none does.
std::string switchDifferences(const std::string& there, const std::string& here);

// The JSON text (with a final line end). The key "program" is "tessel_learn": it marks the
// directory as an output that a later run may replace.
std::string summaryJson(const Options& options, const RunRecord& run);

}  // namespace learn
