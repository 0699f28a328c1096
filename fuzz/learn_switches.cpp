// The command line of tessel_learn on arbitrary arguments: the input is the arguments after the
// program name, each ended by a NUL byte (a last one without it counts too). A bad command line
// is a normal outcome; it must say why, and an accepted one must name its input and output.
#include "FuzzSupport.h"

#include "Options.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{"tessel_learn"};
    std::string_view input = fuzz::bytes(data, size);
    while (!input.empty()) {
        const std::size_t end = input.find('\0');
        args.emplace_back(input.substr(0, end));
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    learn::Options options;
    std::ostringstream out, err;
    const auto status = learn::parseCommandLine(static_cast<int>(args.size()), argv.data(), options, out, err);
    if (!status) {
        const learn::Parameters& p = options.parameters;
        const bool input_named = !options.projectDir.empty() || (!options.indexFile.empty() && !options.graphFile.empty());
        const bool window_ok = (p.windowLength >= 1 && p.windowLength <= 301) || p.windowLength == 1000;
        const bool shares_ok = p.eta >= 0 && p.eta <= 1 && p.coverage >= 0 && p.coverage <= 1 &&
                               p.minSignificance >= 0 && p.minSignificance <= 1;
        if (options.outputDir.empty() || !input_named || !window_ok || !shares_ok) std::abort();
        if (options.trails && (options.trails->first < 1 || options.trails->first > options.trails->last)) std::abort();
    } else if (*status == 1) {
        if (err.str().empty()) std::abort();  // a refusal says why
    } else if (*status != 0 || out.str().empty()) {
        std::abort();  // --help and --version print something and succeed
    }
    return 0;
}
