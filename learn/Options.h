// The command line of tessel_learn: the input project, the output directory, the learning
// parameters of the engine (one switch per member of the project object) and the switches of the driver.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace learn {

// The engine's learning parameters as the switches set them. Window length, coverage, eta and
// significance are the values that learned the example grammars best (bench/eval_defaults.sh);
// the others are the engine's own defaults.
struct Parameters {
    int windowLength = 6;
    double coverage = 0.8;
    double eta = 0.8;
    double minSignificance = 0.999;
    double minPatternLength = 1;
    double flowThreshold = 0;
    int maxScoredLength = 10;
    int boundaryMode = 0;
    int skipEmptyWords = 0;
    int sourceTrailsOnly = 0;
    int rewiringMode = 1;
    int maxIterationsPerPath = 0;
    int verbosity = 0;
    // --mode generalise: the similarity of neighbour profiles at which class members cluster.
    double classCosine = 0.9;
    // --mode generalise: how two neighbour profiles are judged alike for classes: "both" (the
    // smaller of the left and right cosines) or "mean" (their mean).
    std::string classSides = "both";
    // --mode generalise: the similarity of neighbour profiles at which a word of the graph joins a
    // new class (0: none).
    double expandCosine = 0.95;
    // --mode generalise: the least share of its occurrences that a pattern's last element ends a
    // sentence with (0: none).
    double finalShare = 0;
    // --mode generalise: the similarity of neighbour profiles at which the units of the trails'
    // top level group into classes after learning (0: none).
    double unitCosine = 0.95;
    // --mode generalise: rounds of that grouping after each epoch (the classes of one round are
    // units of the next).
    int unitRounds = 4;
};

// A range of trail numbers, both ends included.
struct TrailRange {
    long first = 0;
    long last = 0;
};

enum class Order { Corpus, Shuffle };

// The learning modes. literal is the engine as it stands, under a name that scripts can ask for;
// generalise, the default since it learns the example grammars better, validates each new class
// by its members' neighbour profiles (--class-cosine) and groups the trails' top level into
// classes after each epoch (--unit-cosine, --unit-rounds).
inline constexpr const char* MODE_LITERAL = "literal";
inline constexpr const char* MODE_GENERALISE = "generalise";

// Checkpoints cost at most a few percent of the learning time at this interval on the example
// grammars (bench/bench_checkpoint.sh).
inline constexpr long DEFAULT_CHECKPOINT_EVERY = 2000;

struct Options {
    // Input: a directory, or the files one by one.
    std::string projectDir;
    std::string indexFile;
    std::string graphFile;
    std::string patternsFile;
    std::string outputDir;

    Parameters parameters;

    long epochs = 1;  // 0: no bound; learning then stops at the first epoch that stores nothing
    Order order = Order::Corpus;
    std::uint64_t seed = 1;
    bool rewire = true;
    std::optional<TrailRange> trails;
    bool quiet = false;
    bool echo = false;

    // A checkpoint of the learning state every this many search paths and at the end of every
    // epoch (0: none), from which --resume goes on after the run was killed.
    long checkpointEvery = DEFAULT_CHECKPOINT_EVERY;
    // Go on from the last checkpoint of an interrupted run with the same switches and output.
    bool resume = false;

    std::string mode = MODE_GENERALISE;
    // Several learners: 0 when --learners was not given (one learner, or as many as the input
    // project has when it is an output of several).
    int learners = 0;
    int jobs = 0;  // learner processes at once; 0: as many as there are processors
    bool orderGiven = false;
    // --combine: the outputs of separate runs to put together as one output of several learners.
    std::vector<std::string> combine;

    // For callers that show progress their own way (the Python package): called after every
    // search path with the epoch, the paths done in it and its paths; with several learners,
    // as each learner ends, with epoch 0, the learners ended and the learners run.
    std::function<void(long epoch, long done, long total)> onProgress;
};

// "FIRST:LAST" with 1 <= FIRST <= LAST; nothing for any other text.
std::optional<TrailRange> parseTrailRange(const std::string& text);

// Parses the command line. On success returns nothing and fills options. Otherwise returns the
// exit status: 0 after --help or --version (printed on out), 1 after a bad command line, whose
// message, naming the switch, goes to err.
std::optional<int> parseCommandLine(int argc, const char* const* argv, Options& options, std::ostream& out,
                                    std::ostream& err);

// The version line of --version.
std::string versionText();

}  // namespace learn
