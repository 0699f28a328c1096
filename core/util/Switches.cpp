/*
 * Walks the arguments from the first, taking each dash-letter together with the argument after it,
 * until an argument without a dash. scanSwitchesOrExit turns the outcome into usage and exit for a
 * main.
 */
#include "util/Switches.h"

#include <cstdlib>
#include <iostream>

namespace tessel {

SwitchScan scanSwitches(int argc, char** argv, const std::map<char, std::optional<std::string>*>& values) {
    SwitchScan scan;
    int i = 1;
    while (i < argc && argv[i][0] == '-') {
        const char letter = argv[i][1];
        if (letter == 'h' || letter == '?') {
            scan.outcome = SwitchScan::Outcome::Help;
            return scan;
        }
        // A lone "-" has letter '\0' and is rejected even if the map had that key.
        const auto value = letter == '\0' ? values.end() : values.find(letter);
        if (value == values.end()) {
            scan.outcome = SwitchScan::Outcome::BadOption;
            scan.badOption = argv[i];
            return scan;
        }
        if (i + 1 < argc) {
            *value->second = argv[i + 1];
            i += 2;
        } else {
            // A value switch in last place clears any value an earlier repeat set, so "-o a -o"
            // leaves -o unset.
            value->second->reset();
            i += 1;
        }
    }
    return scan;
}

void scanSwitchesOrExit(int argc, char** argv, const std::map<char, std::optional<std::string>*>& values, void (*usage)()) {
    const SwitchScan scan = scanSwitches(argc, argv, values);
    if (scan.outcome == SwitchScan::Outcome::Done) return;
    if (scan.outcome == SwitchScan::Outcome::BadOption) std::cerr << "*** Bad option " << scan.badOption << std::endl;
    usage();
    std::exit(1);
}

}  // namespace tessel
