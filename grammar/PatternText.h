// A pattern of a loaded project spelled in words, as tessel_learn's patterns.txt spells it:
// nested patterns in "[ ]", classes as "{ a | b }", below a depth of four the ids (P12, E13).
#pragma once

#include "Project.h"

#include <string>

namespace grammar {

std::string spellPattern(const Project& project, const tessel::Pattern& pattern);

}  // namespace grammar
