/*
 * Cuts a line into tokens by seeking the next non-delimiter, then the next delimiter, until none
 * remain.
 */
#include "Text.h"

namespace cfg {

void Text::init(const std::string& line, const std::string& delimiters) {
    std::string::size_type position = 0;
    while ((position = line.find_first_not_of(delimiters, position)) != std::string::npos) {
        const std::string::size_type end = line.find_first_of(delimiters, position);
        // When no delimiter follows, end is npos and substr takes the rest of the line.
        tokens.push_back(line.substr(position, end - position));
        if (end == std::string::npos) break;
        position = end;
    }
}

}  // namespace cfg
