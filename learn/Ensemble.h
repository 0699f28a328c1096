// Several learners as one output: N runs of the learner over differently shuffled orders, each a
// separate process with an output directory of its own, put together under one directory that
// the programs read as one grammar. Also the putting together of runs made elsewhere.
#pragma once

#include "Options.h"

#include <cstdint>
#include <string>

namespace learn {

// What tessel_learn does with a parsed command line: one run, several learners, or --combine.
// Exit status 0 after a complete run, 1 after an error (nothing written), 130 after a signal.
int runCommand(const Options& options);

// The seed of learner k (1 for the first) of a run seeded with seed: seed + k - 1, so that
// learner k of `--learners N --seed S` is the plain run `--order shuffle --seed S+k-1`.
std::uint64_t learnerSeed(std::uint64_t seed, int k);

// The name of learner k's directory: "learner-k".
std::string learnerName(int k);

}  // namespace learn
