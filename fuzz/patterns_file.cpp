// The reader of patterns files on arbitrary bytes. A store that loads is written again and read
// back, as the corpus tool's incremental mode does with a project's patterns, and must load alike.
#include "FuzzSupport.h"

#include "util/NullBuffer.h"

#include "patterns/Patterns.h"
#include "util/FatalError.h"

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <streambuf>

namespace {

// Aborting makes libFuzzer keep the input as a crash, and the message names the property that
// differs.
[[noreturn]] void differs(const char* what) {
    std::fprintf(stderr, "fuzz_patterns_file: the store written again reads back with another %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static tessel::NullBuffer nullBuffer;
    std::ostream log(&nullBuffer);
    const fuzz::ScratchDir& dir = fuzz::ScratchDir::get();
    const std::string file = dir.write("patterns.dat", fuzz::bytes(data, size));

    tessel::Patterns store;
    long elements = 0;
    long maxClassId = 0;
    long maxPatternId = 0;
    try {
        // A FatalError here is the reader refusing bad bytes, which is a normal outcome, so the
        // input ends without a check.
        maxPatternId = store.deserializeFile(file, elements, maxClassId, log);
    } catch (const tessel::FatalError&) {
        return 0;
    }

    // The reload below looks for again.patterns.dat in the scratch directory, so this prefix and
    // the trailing slash must produce that name.
    store.serialize(0, 0, "again.", dir.path() + "/", log);
    tessel::Patterns again;
    long elementsAgain = 0;
    long maxClassIdAgain = 0;
    long maxPatternIdAgain = 0;
    try {
        maxPatternIdAgain = again.deserializeFile(dir.file("again.patterns.dat"), elementsAgain, maxClassIdAgain, log);
    } catch (const tessel::FatalError& error) {
        std::fprintf(stderr, "fuzz_patterns_file: the store written again does not load: %s\n", error.what());
        std::abort();
    }
    // Only class and pattern counts, the member index and the largest pattern id are compared.
    // elements and maxClassId are read but not checked.
    if (again.classes.size() != store.classes.size()) differs("class count");
    if (again.byId.size() != store.byId.size()) differs("pattern count");
    if (again.memberIndex != store.memberIndex) differs("member index");
    if (maxPatternIdAgain != maxPatternId) differs("largest pattern id");
    return 0;
}
