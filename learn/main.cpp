// tessel_learn: learns patterns and equivalence classes from a project and writes the learned
// project, its logs and reports to an output directory; runs several learners as separate
// processes, and puts the outputs of separate runs together.
#include "Options.h"
#include "Ensemble.h"

#include <iostream>

int main(int argc, char** argv) {
    learn::Options options;
    if (auto status = learn::parseCommandLine(argc, argv, options, std::cout, std::cerr)) return *status;
    return learn::runCommand(options);
}
