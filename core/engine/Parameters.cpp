// The parameter report that heads the pattern report; the learning values are echoed on the console.
#include "patterns/PatternAcquisition.h"
#include "util/Version.h"

#include <iostream>

// Writes the head of the pattern report: the program line, the time and the learning parameters.
// Window length, coverage, eta, p-value and rewiring mode are also echoed to std::cout, but
// verbosity goes to the report only.
void PatternAcquisition::printParameters(std::ostream& out) const {
    out << "MORVEN " << tessel::VERSION << " (unsupervised grammar learning: pattern acquisition)" << '\n';
    out << mytime() << '\n';
    out << "Verbosity level: " << verbosity << '\n';
    out << "Context window-length: " << windowLength << '\n';
    std::cout << "Context window-length: " << windowLength << std::endl;
    out << "Coverage: " << coverage << '\n';
    std::cout << "Coverage: " << coverage << std::endl;
    out << "Eta: " << eta << '\n';
    std::cout << "Eta: " << eta << std::endl;
    // The p-value shown is 1 - minSignificance, so a minSignificance of 0.99 prints 0.01.
    out << "P-value: " << 1 - minSignificance << '\n';
    std::cout << "P-value: " << 1 - minSignificance << std::endl;

    const char* mode = nullptr;
    switch (rewiringMode) {
        case 0: mode = "none"; break;
        case 1: mode = "Single"; break;
        case 2: mode = "Multiple"; break;
        case 3: mode = "Batch"; break;
        default: break;  // an unknown mode gets no line
    }
    // Only rewiringMode values 0 to 3 reach this point; the console gets the line before the
    // report does.
    if (mode) {
        std::cout << "Rewiring mode: " << mode << std::endl;
        out << "Rewiring mode: " << mode << '\n';
    }
}
