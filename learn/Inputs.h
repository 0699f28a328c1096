// The input project: found from --project DIR or from the files named one by one, checked
// readable before anything is written.
#pragma once

#include "Options.h"

#include <string>

namespace learn {

struct InputFiles {
    std::string index;     // absolute
    std::string graph;     // absolute
    std::string patterns;  // absolute, or "" for an empty store
};

// Throws RunError naming the file or directory that is missing or unreadable.
InputFiles findInputs(const Options& options);

}  // namespace learn
