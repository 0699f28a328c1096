#include "ProjectFiles.h"

#include <ostream>

namespace cfg {

namespace {

const long STAR_VERTEX = 2;
const int TRAILS = 9;

}  // namespace

void writeIndexFile(std::ostream& out, const GrammarConverter& converter) {
    out << "<EOL> 0\n# 1\n* 2\n~ 3\n";
    // Words have the ids below vertexCount; symbolIds is ordered by name, as the ids of words are.
    for (const auto& entry : converter.symbolIds)
        if (entry.second < converter.vertexCount) out << entry.first << ' ' << entry.second << '\n';
}

bool writeGraphFile(std::ostream& out, const GrammarConverter& converter) {
    out << "n " << converter.vertexCount << "\nm 0\ns 1\nt 1\n";
    const auto sigma = converter.symbolIds.find("SIGMA");
    if (sigma == converter.symbolIds.end()) return false;
    const long start = sigma->second;
    for (int trail = 1; trail <= TRAILS; ++trail) {
        out << "a\t" << STAR_VERTEX << '\t' << start << '\t' << trail << "000\n";
        out << "a\t" << start << "\t0\t" << trail << "001\n";
    }
    return true;
}

}  // namespace cfg
