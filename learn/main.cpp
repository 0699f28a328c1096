// tessel_learn: learns patterns and equivalence classes from a project (Parts 5.1 to 5.11 of the
// engine) and writes the learned project, its logs and reports to an output directory.
#include "Options.h"
#include "Run.h"

#include <iostream>

int main(int argc, char** argv) {
    learn::Options options;
    if (auto status = learn::parseCommandLine(argc, argv, options, std::cout, std::cerr)) return *status;
    return learn::run(options);
}
