// A plain, slow statement of what tessel's run mode writes, used to check the real program on
// generated corpora: stream extraction, an ordered map for counting, one pass per file.
#pragma once

#include <map>
#include <sstream>
#include <string>
#include <unordered_map>

namespace testing_support {

// Expected .idx text, .grp text and standard output for one run mode call.
struct RunModeOutput {
    std::string index;
    std::string graph;
    std::string console;  // standard output after the banner
};

inline RunModeOutput runModeOracle(const std::string& corpus, const std::string& project) {
    RunModeOutput result;
    // std::string compares bytes as unsigned char, so this ordering puts upper case before lower
    // case and bytes above 127 last; the ids follow it.
    std::map<std::string, long> counts;
    long tokens = 0;
    {
        std::istringstream in(corpus);
        std::string token;
        while (in >> token) {
            ++tokens;
            ++counts[token];
        }
    }
    std::unordered_map<std::string, long> ids;
    // <EOL> takes id 0 and the corpus tokens, markers included, take 1, 2, ... in map order, so a
    // corpus token spelled <EOL> gets an id of its own.
    result.index = "<EOL> 0\n";
    long next = 1;
    for (const auto& [word, count] : counts) {
        ids[word] = next;
        result.index += word + " " + std::to_string(next) + "\n";
        ++next;
    }
    // -1 stands for no previous word (the empty string before the first token), -2 for a marker,
    // which is any token whose first byte is #.
    auto idOf = [&](const std::string& word) -> long {
        if (word.empty()) return -1;
        if (word[0] == '#') return -2;
        auto it = ids.find(word);
        return it == ids.end() ? -1 : it->second;
    };

    std::ostringstream console;
    console << "Start\nNumber of tokens: " << tokens << "\nCreate an index file: " << project
            << ".idx\nCreate a graph file: " << project << ".grp\n";
    std::ostringstream graph;
    graph << "n " << counts.size() << "\nm 0\ns 1\nt 1\n";
    // Edge weights are trail * 1000 + position, so the third pair of trail 1 weighs 1002.
    long long trail = 1;
    long position = 0;
    std::string previous;
    std::istringstream in(corpus);
    std::string token;
    auto endTrail = [&] {
        ++trail;
        position = 0;
        if (trail % 1000 == 0) console << trail << "\n";
    };
    while (in >> token) {
        const long a = idOf(previous);
        const long b = idOf(token);
        previous = token;
        // Only a real word on the left makes a pair, so the first token and each token after a
        // marker write nothing, and two markers in a row close no trail.
        if (a < 0) continue;
        if (b == -2) {
            graph << "a " << a << "\t0\t" << trail * 1000 + position << "\n";
            endTrail();
        } else if (position == 998) {
            graph << "a " << a << "\t0\t" << trail * 1000 + position << "\n";
            console << "Path " << trail << "Exceed maximum allowed length\n";
            // previous still holds the dropped word; the # keeps it from pairing with the first
            // word after the skipped marker.
            previous = "#";
            while (in >> token)
                if (token[0] == '#') break;
            endTrail();
        } else if (b >= 0) {
            graph << "a " << a << "\t" << b << "\t" << trail * 1000 + position << "\n";
            ++position;
        }
    }
    console << "End\n";
    result.graph = graph.str();
    result.console = console.str();
    return result;
}

}  // namespace testing_support
