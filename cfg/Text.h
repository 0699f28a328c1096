// A line cut into tokens at a set of delimiter characters; the readers of the lexicon and the
// grammar and the conversion of alternatives split their lines with it.
#pragma once

#include <string>
#include <vector>

namespace cfg {

class Text {
public:
    // Appends every maximal run of non-delimiter characters of line, in order. Runs of
    // delimiters, and delimiters at either end, give no empty tokens.
    void init(const std::string& line, const std::string& delimiters);

    std::vector<std::string> tokens;
};

}  // namespace cfg
