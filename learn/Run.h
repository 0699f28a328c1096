// One run of tessel_learn: load the input project in a fresh output directory, learn epoch by
// epoch, write the learned project and its reports, and put the directory in place.
#pragma once

#include "Options.h"

namespace learn {

// Exit status 0 after a complete run, 1 after bad input or a failure (nothing written), 130 after
// a first SIGINT or SIGTERM (the project learned so far written).
int run(const Options& options);

}  // namespace learn
