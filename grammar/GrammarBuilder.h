// Reads a loaded project as a context-free grammar.
//
//  - START: one alternative per trail, its vertex sequence without the markers.
//  - An element id is a pattern if the store has a pattern with that id, else a class, else a
//    word of the lexicon.
//  - A pattern P<id>: one rule, its sequence, the k-th slot standing for the k-th class it holds.
//  - A class E<id>: one alternative per member.
//  - The markers ("*", and tokens beginning with '#') derive nothing, so that a learned pattern
//    that took in a sentence's end marker still reads a sentence without it.
//  - Identical alternatives collapse; an id that names nothing is reported once on warnings and
//    never matches (an alternative holding it is left out).
#pragma once

#include "Grammar.h"
#include "Project.h"

#include <iosfwd>

namespace grammar {

Grammar buildGrammar(const Project& project, std::ostream& warnings);

}  // namespace grammar
