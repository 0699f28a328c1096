// Writes a synthetic corpus for the benchmarks: sentences of words drawn with Zipf-like
// frequencies from a fixed vocabulary, each sentence ended by "#". Deterministic for a seed.
//
//   gen_corpus OUTPUT [SENTENCES [VOCABULARY [SEED]]]
//
// The defaults (1 500 000 sentences, 50 000 words) give about 100 MB and 17 million tokens.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

// Pronounceable, distinct words; frequent (low-rank) words are the short ones.
std::vector<std::string> makeVocabulary(std::size_t size, SplitMix& rng) {
    static const char* onsets[] = {"b", "d", "f", "g", "k", "l", "m", "n", "p", "r", "s", "t", "v", "z", "st", "tr", "pl", "sh"};
    static const char* vowels[] = {"a", "e", "i", "o", "u", "ai", "ou"};
    std::vector<std::string> words;
    words.reserve(size);
    while (words.size() < size) {
        std::size_t syllables = 1 + static_cast<std::size_t>(std::log10(static_cast<double>(words.size()) + 1.0) * 0.55);
        std::string word;
        for (std::size_t s = 0; s < syllables; ++s) {
            word += onsets[rng.next() % 18];
            word += vowels[rng.next() % 7];
        }
        if (rng.next() % 3 == 0) word += onsets[rng.next() % 13];
        words.push_back(word);
    }
    // Keep them distinct: a repeated form gets its rank appended.
    std::unordered_set<std::string> seen;
    for (std::size_t r = 0; r < words.size(); ++r)
        if (!seen.insert(words[r]).second) {
            words[r] += std::to_string(r);
            seen.insert(words[r]);
        }
    return words;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: gen_corpus OUTPUT [SENTENCES [VOCABULARY [SEED]]]\n");
        return 2;
    }
    const long sentences = argc > 2 ? std::atol(argv[2]) : 1500000;
    const std::size_t vocabulary = argc > 3 ? static_cast<std::size_t>(std::atol(argv[3])) : 50000;
    SplitMix rng{argc > 4 ? static_cast<std::uint64_t>(std::atoll(argv[4])) : 20261212u};

    std::vector<std::string> words = makeVocabulary(vocabulary, rng);
    std::vector<double> cdf(vocabulary);
    double total = 0;
    for (std::size_t r = 0; r < vocabulary; ++r) cdf[r] = (total += 1.0 / std::pow(static_cast<double>(r) + 2.7, 1.0));
    for (double& c : cdf) c /= total;

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::string line;
    for (long s = 0; s < sentences; ++s) {
        // Sentence lengths 2 to 19 words, mean 10.5.
        int length = 2 + static_cast<int>(rng.next() % 9) + static_cast<int>(rng.next() % 9) + static_cast<int>(rng.next() % 2);
        line.clear();
        for (int w = 0; w < length; ++w) {
            std::size_t rank = static_cast<std::size_t>(std::lower_bound(cdf.begin(), cdf.end(), rng.uniform()) - cdf.begin());
            line += words[std::min(rank, vocabulary - 1)];
            line += ' ';
        }
        line += "#\n";
        std::fwrite(line.data(), 1, line.size(), out);
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
