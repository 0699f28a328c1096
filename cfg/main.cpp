// tessel_cfg: converts a context-free grammar and a lexicon into a project: the index file
// NAME.idx, "graph.dat", and "patterns.dat" with its log "patterns.log", whose pattern store holds
// the grammar's categories and rules as patterns and equivalence classes.
#include "GrammarConverter.h"
#include "GrammarInput.h"
#include "ProjectFiles.h"
#include "graph/RepDataStruct.h"
#include "util/FatalError.h"
#include "util/ReplacementFile.h"
#include "util/ReportFailures.h"
#include "util/ReportFile.h"
#include "util/Switches.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// main prints it first, and printUsage prints it again above the switches.
const char* const TITLE = "CFG Grammar Converter for the MORVEN algorithm 1.00b";
const std::string GRAPH_FILE = "graph.dat";
const std::string PATTERNS_FILE = "patterns.dat";
const std::string PATTERNS_LOG = "patterns.log";

void printUsage() {
    std::cout << TITLE << std::endl;
    std::cout << "-g FILE grammar file name" << std::endl;
    std::cout << "-l FILE lexicon file name" << std::endl;
    std::cout << "-o project name" << std::endl;
}

struct Options {
    std::optional<std::string> grammar;
    std::optional<std::string> lexicon;
    std::optional<std::string> project;
};

// A switch that is not given leaves its optional empty, and convert tests that to tell an absent
// file from one that fails to open.
Options scanOptions(int argc, char** argv) {
    Options options;
    tessel::scanSwitchesOrExit(argc, argv, {{'g', &options.grammar}, {'l', &options.lexicon}, {'o', &options.project}},
                               printUsage);
    return options;
}

// Reads errno at the call, so it must come straight after the failed operation.
std::string reason() { return std::strerror(errno); }

// Opens a named input for reading; a directory does not count as opened.
bool openInput(const std::optional<std::string>& path, std::ifstream& in) {
    // No path means not opened, and the caller decides whether that fails the run.
    if (!path) return false;
    struct stat st;
    // If stat fails, open is still tried, so a missing file is reported as one that does not open.
    if (::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
    // Opened in binary mode, so a carriage return reaches the readers as part of its line.
    in.open(*path, std::ios::binary);
    return in.is_open();
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An output written over one of the inputs would destroy it; refuse before anything is written.
void refuseToReplaceInputs(const Options& options, const std::vector<std::string>& outputs) {
    const std::pair<const std::optional<std::string>*, const char*> inputs[] = {
        {&options.lexicon, "lexicon"}, {&options.grammar, "grammar"}};
    for (const auto& input : inputs) {
        // An input that is not named or not a regular file is skipped, so sameFile only compares
        // existing regular inputs.
        if (!*input.first || !isRegularFile(**input.first)) continue;
        for (const std::string& output : outputs)
            if (tessel::sameFile(**input.first, output))
                throw tessel::FatalError("Error: writing " + output + " would replace the " + input.second + " file " +
                                         **input.first + "; choose other file names");
    }
}

// Opens an output file beside its final name; a failure is reported at once and fails the run.
bool openOutput(tessel::ReportFile& file, bool& failed, std::ios::openmode mode = std::ios::openmode{}) {
    if (file.open(mode)) return true;
    std::cerr << "Error: cannot create " << file.target() << ": " << reason() << std::endl;
    failed = true;
    return false;
}

// The text written to the file is kept only when commit succeeds; otherwise the run is marked
// failed with errno's reason.
void commitOutput(tessel::ReportFile& file, bool& failed) {
    if (file.commit()) return;
    std::cerr << "Error: cannot write " << file.target() << ": " << reason() << std::endl;
    failed = true;
}

// Only bad(), a hard read error, is fatal; the end of file that ends the readers' loops only sets
// eofbit and failbit.
void checkRead(const std::ifstream& in, const std::string& path) {
    if (in.bad()) throw tessel::FatalError("Error: read error in " + path);
}

// The run after the switches: returns the exit status.
int convert(const Options& options) {
    const std::string indexName = *options.project + ".idx";
    // The check runs before any output is opened, so a clash ends the run with no file created.
    refuseToReplaceInputs(options, {indexName, GRAPH_FILE, PATTERNS_FILE, PATTERNS_LOG});
    bool failed = false;

    cfg::Lexicon lexicon;
    cfg::Grammar grammar;
    cfg::GrammarConverter converter;

    std::ifstream lexiconIn;
    const bool lexiconOpen = openInput(options.lexicon, lexiconIn);
    tessel::ReportFile index(indexName);
    // The index is opened directly, not through openOutput, so its failure is reported below
    // together with the inputs.
    const bool indexOpen = index.open();
    std::cout << "Lexicon File: " << options.lexicon.value_or("") << std::endl;
    std::ifstream grammarIn;
    const bool grammarOpen = openInput(options.grammar, grammarIn);
    tessel::ReportFile graph(GRAPH_FILE);
    // The graph file is opened even without -g; it then gets no text but is still committed, so
    // graph.dat is left empty.
    const bool graphOpen = openOutput(graph, failed);
    if (options.grammar) std::cout << "Grammar File: " << *options.grammar << std::endl;

    // A run without -g (or -l) converts what it has; a named file that does not open fails it.
    if (!grammarOpen) {
        std::cerr << "error: input target file do not open";
        if (options.grammar) failed = true;
    }
    if (!lexiconOpen) {
        std::cerr << "error: input soruce file do not open";
        if (options.lexicon) failed = true;
    }
    if (!indexOpen) {
        std::cerr << "error: output file cannot be created";
        failed = true;
    }

    std::cout << "Read lexicon file" << std::endl;
    // Without a lexicon, numberWords still runs on the empty lexicon, and the words start and end
    // at id 4.
    if (lexiconOpen) {
        cfg::readLexicon(lexiconIn, *options.lexicon, lexicon, std::cerr);
        checkRead(lexiconIn, *options.lexicon);
    }

    std::cout << "Create index" << std::endl;
    // Must come before writeIndexFile, which lists symbolIds below vertexCount. convertCategories
    // also runs before readGrammar, so a label spelled like a category stays resolved, because
    // map::emplace keeps the existing entry.
    converter.numberWords(lexicon);
    if (indexOpen) {
        cfg::writeIndexFile(index.out, converter);
    }
    converter.convertCategories(lexicon, grammar);

    if (options.grammar) {
        std::cout << "Read grammar file" << std::endl;
        if (grammarOpen) {
            cfg::readGrammar(grammarIn, *options.grammar, grammar, std::cerr);
            checkRead(grammarIn, *options.grammar);
        }
        // Runs even when the grammar did not open; the grammar then holds only the categories.
        converter.resolveLabels(grammar, std::cout);
    }
    // The project must load: every id a vertex of the graph. Nothing is written otherwise.
    if (converter.nextId > MAX_VERTICES)
        throw tessel::FatalError("Error: " + options.grammar.value_or(options.lexicon.value_or("the lexicon")) +
                                 ": the conversion needs the ids 0 to " + std::to_string(converter.nextId - 1) +
                                 ", but a project's graph has room for the ids 0 to " + std::to_string(MAX_VERTICES - 1));
    // The index text was written above, but it is committed only here, after the id check.
    if (indexOpen) commitOutput(index, failed);
    if (options.grammar) {
        // The header is written in any case; the warning is given only for a grammar that opened,
        // since one that did not was reported above.
        if (!cfg::writeGraphFile(graph.out, converter) && grammarOpen)
            std::cerr << "Warning: " << *options.grammar << " has no label SIGMA; " << GRAPH_FILE
                      << " gets no trails" << std::endl;
    }
    if (graphOpen) commitOutput(graph, failed);

    tessel::ReportFile patterns(PATTERNS_FILE);
    tessel::ReportFile log(PATTERNS_LOG);
    // The records are binary. write runs whether or not these files opened, and only the opened
    // ones are committed.
    const bool patternsOpen = openOutput(patterns, failed, std::ios::binary);
    const bool logOpen = openOutput(log, failed, std::ios::binary);
    converter.tables.write(patterns.out, log.out);
    if (patternsOpen) commitOutput(patterns, failed);
    if (logOpen) commitOutput(log, failed);

    std::cout << "End" << std::endl;
    // 1 when a named input did not open or any output could not be created or written.
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::cout << TITLE << std::endl;
    const Options options = scanOptions(argc, argv);
    // Without a project there is no index name, so the run ends before any file is opened.
    if (!options.project) {
        std::cerr << "Error: no project name given; name it with -o NAME (the index file is NAME.idx)" << std::endl;
        return 1;
    }
    // The exit status is what reportFailures returns for convert.
    return tessel::reportFailures([&] { return convert(options); });
}
