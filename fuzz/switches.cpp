// The switch scanning of tessel and tessel_cfg on arbitrary command lines: the input is the
// arguments after the program name, each ended by a NUL byte (a last one without it counts too).
#include "FuzzSupport.h"

#include "util/Switches.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"tessel"};
    std::string_view input = fuzz::bytes(data, size);
    while (!input.empty()) {
        const std::size_t end = input.find('\0');
        args.emplace_back(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    // tessel's switches, then tessel_cfg's.
    for (const char* letters : {"fop", "glo"}) {
        std::optional<std::string> settings[3];
        std::map<char, std::optional<std::string>*> values;
        for (int k = 0; k < 3; ++k) values.emplace(letters[k], &settings[k]);
        const tessel::SwitchScan scan = tessel::scanSwitches(argc, argv.data(), values);
        // A value always is one of the arguments; a bad option is the whole argument.
        for (const auto& setting : settings)
            if (setting) {
                bool found = false;
                for (const std::string& arg : args) found = found || arg == *setting;
                if (!found) std::abort();
            }
        if (scan.outcome == tessel::SwitchScan::Outcome::BadOption) {
            bool found = false;
            for (const std::string& arg : args) found = found || arg == scan.badOption;
            if (!found || scan.badOption.empty() || scan.badOption[0] != '-') std::abort();
        }
    }
    return 0;
}
