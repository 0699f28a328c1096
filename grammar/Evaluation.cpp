/*
 * Computes the eval and brackets figures. Recall generates target sentences and checks each
 * against parsers of every learned grammar. Precision generates sentences from each learned
 * grammar in turn and checks them with one parser of the target. Bracket scoring reads two
 * bracketed corpora line by line and compares each sentence's spans with the gold ones and with a
 * right-branching baseline. Each generator takes its own streamSeed stream: recall stream 1,
 * learned grammar j stream 2 + j, none of them stream 0.
 */
#include "Evaluation.h"

#include "Generator.h"

#include "util/FatalError.h"

#include <stdexcept>

namespace grammar {

// The seed is offset by a multiple of k + 1, so even stream 0 is offset from the bare seed, and
// the sum is then put through the splitmix64 mixing steps.
std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t k) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (k + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

namespace {

// eval's first stream; generate uses stream 0.
constexpr std::uint64_t kEvalStreams = 1;

}  // namespace

EvalResult evaluate(const LoadedGrammar& target, const std::string& targetName,
                    const std::vector<const LoadedGrammar*>& learned, const std::vector<std::string>& learnedNames,
                    long count, std::uint64_t seed, int maxDepth, const std::function<void(long, long)>& progress) {
    // Both checks come before any generator or parser is built, so a bad call costs nothing.
    if (count <= 0) throw tessel::FatalError("Error: -n must be at least 1");
    if (learned.empty()) throw tessel::FatalError("Error: name at least one learned grammar");
    EvalResult result;
    result.count = count;
    long done = 0;
    // Recall: the target's sentences that some learned grammar accepts.
    {
        // Stream kEvalStreams, which is 1; the precision generators take the streams after it.
        Generator generator(target.grammar, streamSeed(seed, kEvalStreams), maxDepth, targetName);
        std::vector<GrammarParser> parsers;
        // Reserving first means the vector never reallocates while the parsers are built in place.
        parsers.reserve(learned.size());
        for (const LoadedGrammar* l : learned) parsers.emplace_back(*l);
        for (long i = 0; i < count; ++i) {
            const std::vector<std::string> words = generator.sentence();
            for (GrammarParser& parser : parsers)
                if (parser.accepts(words)) {
                    ++result.recalled;
                    // A sentence is counted once however many learned grammars accept it; the
                    // remaining parsers are not tried.
                    break;
                }
            // The total is 2 * count because the precision shares below add up to exactly count
            // more calls.
            if (progress) progress(++done, 2 * count);
        }
        result.targetRetries = generator.retries();
    }
    // Precision: the learned grammars' sentences that the target accepts; N is shared out evenly.
    {
        GrammarParser parser(target);
        const long k = static_cast<long>(learned.size());
        for (long j = 0; j < k; ++j) {
            const std::size_t at = static_cast<std::size_t>(j);
            // Learner j draws from stream 2 + j; when learnedNames is shorter than learned, the
            // generator is named "learned".
            Generator generator(learned[at]->grammar, streamSeed(seed, kEvalStreams + 1 + static_cast<std::uint64_t>(j)),
                                maxDepth, at < learnedNames.size() ? learnedNames[at] : std::string("learned"));
            // The first count % k learners take one extra sentence: count 10 over 3 learners gives
            // shares 4, 3, 3.
            const long share = count / k + (j < count % k ? 1 : 0);
            for (long i = 0; i < share; ++i) {
                if (parser.accepts(generator.sentence())) ++result.precise;
                if (progress) progress(++done, 2 * count);
            }
            result.learnedRetries += generator.retries();
        }
    }
    return result;
}

BracketResult scoreBrackets(const std::vector<std::string>& goldLines, const std::vector<std::string>& testLines,
                            const std::string& goldName, const std::string& testName) {
    struct Sentence {
        std::vector<std::string> words;
        std::vector<Span> spans;
    };
    auto read = [](const std::vector<std::string>& lines, const std::string& name) {
        std::vector<Sentence> sentences;
        sentences.reserve(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The bracketing is the last tab-separated field: generate writes "sentence<TAB>[...]",
            // parse "1<TAB>[...]" (or the bare sentence when it did not accept it).
            const std::string& line = lines[i];
            // rfind takes the last tab, so earlier tabs stay in the ignored prefix; with no tab
            // the whole line is read as the bracketing.
            const std::size_t tab = line.rfind('\t');
            Sentence s;
            try {
                readBrackets(tab == std::string::npos ? line : line.substr(tab + 1), s.words, s.spans);
            } catch (const std::invalid_argument& e) {
                // The parse error is rethrown with the corpus name and the 1-based line number.
                throw tessel::FatalError("Error: " + name + ":" + std::to_string(i + 1) + ": " + e.what());
            }
            sentences.push_back(std::move(s));
        }
        return sentences;
    };
    const std::vector<Sentence> gold = read(goldLines, goldName);
    const std::vector<Sentence> test = read(testLines, testName);
    if (gold.size() != test.size())
        throw tessel::FatalError("Error: " + goldName + " has " + std::to_string(gold.size()) + " sentences but " + testName +
                                 " has " + std::to_string(test.size()));
    BracketResult result;
    result.sentences = static_cast<long>(gold.size());
    for (std::size_t i = 0; i < gold.size(); ++i) {
        // Sentences are paired by position, so both files must hold the same words in the same
        // order.
        if (gold[i].words != test[i].words)
            throw tessel::FatalError("Error: " + testName + ":" + std::to_string(i + 1) + ": the sentence is not the one of " +
                                     goldName + ":" + std::to_string(i + 1));
        const int n = static_cast<int>(gold[i].words.size());
        // The gold spans are converted once and reused for both the test score and the
        // right-branching baseline.
        const std::vector<Span> g = scoredSpans(gold[i].spans, n);
        addSentence(result.score, g, scoredSpans(test[i].spans, n));
        addSentence(result.baseline, g, rightBranching(n));
    }
    return result;
}

}  // namespace grammar
