// The commands of tessel_grammar, each reading its inputs and writing its results; main holds
// only the switch table. Every command throws FatalError on bad input.
#pragma once

#include "ProjectLocation.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace grammar {

// A project as the command line names it: a directory (or index file), or --index and friends.
struct ProjectArgument {
    std::string path;
    std::string projectOption;  // --project DIR, the same as PROJECT
    std::string index, graph, patterns;
    ProjectLocation locate() const;
};

struct GenerateOptions {
    ProjectArgument project;
    long count = 0;
    std::uint64_t seed = 0;
    int maxDepth = 0;
    bool brackets = false;
};
// N sentences, one per line; with brackets a tab and the gold bracketing follow each.
int runGenerate(const GenerateOptions& options, std::ostream& out, std::ostream& err);

struct ParseOptions {
    ProjectArgument project;
    bool brackets = false;
    bool partial = false;  // with brackets: a rejected sentence in brackets too (GrammarParser::cover)
};
// One line per input line: 1 or 0, a tab, the sentence (in brackets when asked and accepted, or
// with partial when rejected).
int runParse(const ParseOptions& options, std::istream& in, std::ostream& out, std::ostream& err);

struct EvalOptions {
    std::string target;
    std::vector<std::string> learned;
    long count = 0;
    std::uint64_t seed = 0;
    int maxDepth = 0;
    std::string json;
};
int runEval(const EvalOptions& options, std::ostream& out, std::ostream& err);

struct BracketsOptions {
    std::string gold;
    std::string test;
    std::string json;
};
int runBrackets(const BracketsOptions& options, std::ostream& out);

struct ExportOptions {
    ProjectArgument project;
    enum class Format { Json, Cfg, Dot } format = Format::Json;
    long pattern = 0;
};
int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err);

// The words of an input sentence: blank-separated, a leading "*" and a final token beginning
// with '#' left out.
std::vector<std::string> sentenceWords(const std::string& line);

}  // namespace grammar
