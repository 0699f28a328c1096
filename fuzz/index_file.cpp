// The graph store's reader of index files (the lexicon of a project) on arbitrary bytes.
#include "FuzzSupport.h"

#include "graph/RepDataStruct.h"
#include "util/FatalError.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The store's graph of 200 000 vertices takes long to make; the lexicon, all that the index
    // reader touches, is emptied instead after every input.
    static RepDataStruct* store = new RepDataStruct("", "fuzz");
    const std::string file = fuzz::ScratchDir::get().write("index.idx", fuzz::bytes(data, size));
    try {
        store->loadIndex(file);
        long letters = 0;
        for (const std::string& word : store->idToWord) letters += static_cast<long>(word.size());
        if (letters != store->totalLetters || store->wordToId.size() > store->idToWord.size()) std::abort();
    } catch (const tessel::FatalError&) {
    }
    store->wordToId.clear();
    std::vector<std::string>().swap(store->idToWord);
    store->totalLetters = 0;
    return 0;
}
