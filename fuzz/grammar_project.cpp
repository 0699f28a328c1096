// tessel_grammar's reading of a project: the graph and index files through the graph store, the
// trails read out of it and the patterns file, the grammar built from them with its analysis,
// the three exports, and a parse of the first trail's words. An input is the index file, a line
// "@@", the graph file, a line "@@" and the patterns file (last, as it is binary).
//
// A first trail made only of words (or markers) is an alternative of the start symbol as it
// stands, so the parser must accept its words.
#include "FuzzSupport.h"

#include "EarleyParser.h"
#include "Export.h"
#include "GrammarBuilder.h"
#include "Project.h"

#include "graph/RepDataStruct.h"
#include "util/FatalError.h"
#include "util/NullBuffer.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Sentences are parsed up to this many words: enough to reach every part of the parser, few
// enough that the cubic worst case stays quick.
constexpr std::size_t kMaxWords = 12;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_grammar_project: %s\n", what);
    std::abort();
}

void parseFirstTrail(const grammar::Project& project, const grammar::Grammar& g) {
    if (project.trails.empty()) return;
    std::vector<std::string> words;
    bool onlyWords = true;
    for (const long v : project.trails.front()) {
        const std::string* word = project.word(v);
        if (!word || project.store->byId.count(v) || project.store->classes.count(v)) onlyWords = false;
        if (word && !grammar::isMarker(*word)) words.push_back(*word);
    }
    if (words.size() > kMaxWords) {
        words.resize(kMaxWords);
        onlyWords = false;
    }
    grammar::EarleyParser parser(g);
    std::vector<grammar::Span> spans;
    const bool accepted = parser.parse(words, spans);
    if (onlyWords && !accepted) fail("the words of a trail of words are not accepted");
    if (accepted != parser.accepts(words)) fail("parse and accepts disagree");
    const int n = static_cast<int>(words.size());
    for (const grammar::Span& a : spans) {
        if (a.begin < 0 || a.end > n || a.begin > a.end) fail("a span lies outside the sentence");
        for (const grammar::Span& b : spans)
            if (!(a.end <= b.begin || b.end <= a.begin || (a.begin <= b.begin && b.end <= a.end) ||
                  (b.begin <= a.begin && a.end <= b.end)))
                fail("two spans of one analysis cross");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tessel::NullBuffer nothing;
    std::ostream sink(&nothing);
    const fuzz::ScratchDir& dir = fuzz::ScratchDir::get();
    const auto parts = fuzz::splitParts(fuzz::bytes(data, size), 3);

    grammar::Project project;
    project.where.index = dir.write("p.idx", parts[0]);
    project.where.graph = dir.write("graph.dat", parts.size() > 1 ? parts[1] : std::string_view());
    project.where.patterns = dir.write("patterns.dat", parts.size() > 2 ? parts[2] : std::string_view());
    project.where.name = "fuzz";
    project.store = std::make_unique<tessel::Patterns>();

    // As grammar::loadProject does, with one graph store for the whole run.
    RepDataStruct& store = fuzz::graphStore();
    try {
        store.loadGraph(project.where.graph);
        store.loadIndex(project.where.index);
    } catch (const tessel::FatalError&) {
        fuzz::emptyGraphStore(store, false);
        return 0;
    }
    store.indexTrails();
    project.words = store.idToWord;
    project.trails = grammar::readTrails(store);
    fuzz::emptyGraphStore(store, true);
    try {
        long elements = 0, maxClassId = 0;
        project.store->deserializeFile(project.where.patterns, elements, maxClassId, sink);
    } catch (const tessel::FatalError&) {
        return 0;
    }

    const grammar::Grammar g = grammar::buildGrammar(project, sink);
    grammar::exportJson(project, sink);
    try {
        grammar::exportCfg(g, sink);
    } catch (const tessel::FatalError&) {
        // a word that the rule notation cannot quote
    }
    grammar::exportDot(project, sink);
    parseFirstTrail(project, g);
    return 0;
}
