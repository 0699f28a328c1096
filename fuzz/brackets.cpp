// tessel_grammar's reader of bracketed sentences (the gold brackets of the brackets command) on
// arbitrary bytes. A text either reads or is refused with a reason; one that reads is written
// again, and reads back to the same words and the same spans that count.
#include "FuzzSupport.h"

#include "Brackets.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_brackets: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::bytes(data, size));
    std::vector<std::string> words;
    std::vector<grammar::Span> spans;
    try {
        grammar::readBrackets(text, words, spans);
    } catch (const std::invalid_argument& error) {
        if (!*error.what()) fail("a refusal without a reason");
        return 0;
    }
    const int n = static_cast<int>(words.size());
    for (const grammar::Span& s : spans)
        if (s.begin < 0 || s.begin > s.end || s.end > n) fail("a span lies outside the sentence");

    const std::string again = grammar::renderBrackets(words, spans);
    std::vector<std::string> wordsAgain;
    std::vector<grammar::Span> spansAgain;
    try {
        grammar::readBrackets(again, wordsAgain, spansAgain);
    } catch (const std::invalid_argument&) {
        fail("a sentence written again does not read");
    }
    if (wordsAgain != words) fail("a sentence written again reads back with other words");
    if (grammar::scoredSpans(spansAgain, n) != grammar::scoredSpans(spans, n))
        fail("a sentence written again reads back with other spans");
    return 0;
}
