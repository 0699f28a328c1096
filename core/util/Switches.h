// Command-line switches as both programs read them: a dash and one letter (the rest of the
// argument is ignored), a value always the next argument whatever it begins with, the last of a
// repeated switch wins, a value switch that is the last argument counts as not given, and the
// first argument without a dash ends the scan.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace tessel {

struct SwitchScan {
    enum class Outcome { Done, Help, BadOption };
    Outcome outcome = Outcome::Done;
    std::string badOption;  // the whole argument, for BadOption
};

// Fills the setting of each value letter found. Stops at -h or -? (Help) and at any other letter
// or a lone "-" (BadOption).
SwitchScan scanSwitches(int argc, char** argv, const std::map<char, std::optional<std::string>*>& values);

// The same for a program's main: on -h or -? it calls usage, on a bad option it prints
// "*** Bad option ARG" on standard error first; either way the program then exits with status 1.
void scanSwitchesOrExit(int argc, char** argv, const std::map<char, std::optional<std::string>*>& values, void (*usage)());

}  // namespace tessel
