// The corpus tool's run mode on arbitrary bytes: the corpus is tokenised and counted, and the
// index file and the graph file are written from it. Besides, the buffered token reader is run
// with small buffers, so that tokens cross buffer boundaries, and its tokens and line numbers are
// compared with a plain split of the bytes.
#include "FuzzSupport.h"

#include "PreprocessHAL.h"
#include "util/FatalError.h"
#include "util/TokenReader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Token {
    std::string_view text;
    std::uint64_t line;
};

std::vector<Token> plainSplit(std::string_view input) {
    std::vector<Token> tokens;
    std::uint64_t line = 1;
    std::size_t i = 0;
    while (i < input.size()) {
        if (tessel::isBlank(input[i])) {
            line += input[i] == '\n';
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < input.size() && !tessel::isBlank(input[i])) ++i;
        tokens.push_back({input.substr(start, i - start), line});
    }
    return tokens;
}

[[noreturn]] void mismatch(const char* how, std::size_t index) {
    std::fprintf(stderr, "fuzz_corpus: TokenReader::%s disagrees with the plain split at token %zu\n", how, index);
    std::abort();
}

void checkTokenReader(const std::string& file, std::string_view input, std::size_t bufferSize) {
    const std::vector<Token> expected = plainSplit(input);

    tessel::TokenReader one(file, bufferSize);
    if (!one.open()) std::abort();
    std::string_view token;
    std::size_t n = 0;
    while (one.next(token)) {
        if (n >= expected.size() || token != expected[n].text || one.line() != expected[n].line) mismatch("next", n);
        ++n;
    }
    if (n != expected.size()) mismatch("next", n);

    // Batches of varying size, with single tokens in between as the corpus tool's callers mix them.
    tessel::TokenReader batched(file, bufferSize);
    if (!batched.open()) std::abort();
    std::string_view batch[7];
    n = 0;
    for (std::size_t round = 0;; ++round) {
        const std::size_t max = round % 8;
        std::size_t got;
        if (max == 0) {
            got = batched.next(batch[0]) ? 1 : 0;
        } else {
            got = batched.nextBatch(batch, max);
        }
        if (got == 0) break;
        if (got > (max == 0 ? 1 : max)) mismatch("nextBatch", n);
        for (std::size_t k = 0; k < got; ++k, ++n)
            if (n >= expected.size() || batch[k] != expected[n].text) mismatch("nextBatch", n);
    }
    if (n != expected.size()) mismatch("nextBatch", n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::ScratchDir& dir = fuzz::ScratchDir::get();
    const std::string_view input = fuzz::bytes(data, size);
    const std::string corpus = dir.write("corpus.txt", input);

    checkTokenReader(corpus, input, 1 + size % 67);

    HAL::PreprocessHAL hal;
    try {
        hal.run(corpus, dir.file("out"));
    } catch (const tessel::FatalError&) {
    }
    return 0;
}
