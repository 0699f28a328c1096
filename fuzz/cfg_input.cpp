// tessel_cfg on arbitrary bytes: the lexicon and the grammar are read, converted and written as
// the program does, to memory. An input is the lexicon, optionally followed by a line "@@" and
// the grammar. The patterns file written must load with the patterns reader.
#include "FuzzSupport.h"

#include "util/NullBuffer.h"

#include "GrammarConverter.h"
#include "GrammarInput.h"
#include "ProjectFiles.h"
#include "patterns/Patterns.h"
#include "util/FatalError.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <streambuf>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tessel::NullBuffer nullBuffer;
    std::ostream quiet(&nullBuffer);
    const auto parts = fuzz::splitParts(fuzz::bytes(data, size), 2);

    cfg::Lexicon lexicon;
    cfg::Grammar grammar;
    cfg::GrammarConverter converter;
    std::istringstream lexiconIn{std::string(parts[0])};
    cfg::readLexicon(lexiconIn, "lexicon.txt", lexicon, quiet);
    converter.numberWords(lexicon);
    std::ostringstream index;
    cfg::writeIndexFile(index, converter);
    converter.convertCategories(lexicon, grammar);
    if (parts.size() > 1) {
        std::istringstream grammarIn{std::string(parts[1])};
        cfg::readGrammar(grammarIn, "grammar.txt", grammar, quiet);
        converter.resolveLabels(grammar, quiet);
        std::ostringstream graph;
        cfg::writeGraphFile(graph, converter);
    }
    std::ostringstream patterns;
    converter.tables.write(patterns, quiet);

    const fuzz::ScratchDir& dir = fuzz::ScratchDir::get();
    const std::string file = dir.write("patterns.dat", patterns.str());
    tessel::Patterns store;
    long elements = 0;
    long maxClassId = 0;
    try {
        store.deserializeFile(file, elements, maxClassId, quiet);
    } catch (const tessel::FatalError& error) {
        std::fprintf(stderr, "fuzz_cfg_input: the patterns file written does not load: %s\n", error.what());
        std::abort();
    }
    return 0;
}
