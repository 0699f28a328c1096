// tessel: converts a corpus of text into a project's lexicon (index file) and graph file.
#include "PreprocessHAL.h"
#include "util/ReportFailures.h"
#include "util/Switches.h"

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace {

// Prints the usage to standard error and ends the process with status 1; scanOptions passes it to
// the switch scanner to be called instead of returning.
[[noreturn]] void HelpAndExit() {
    std::cerr << "*** Usage: " << "tessel.exe -f input_file -o project_name " << std::endl;
    std::cerr << "Create the MORVEN graph" << std::endl;
    std::cerr << "Example: ./tessel -f alice_corpus.txt -o alice" << std::endl;
    std::cerr << std::endl;
    std::cerr << "\t\t=> -f input_file, the name of the corpus file" << std::endl;
    std::cerr << "\t\t=> -o project_name, the project name" << std::endl;
    std::exit(1);
}

// Each switch stays empty unless it is given, so main can apply its own defaults; -p, the base
// index, has no line in the usage text.
struct Options {
    std::optional<std::string> corpus;
    std::optional<std::string> project;
    std::optional<std::string> baseIndex;
};

Options scanOptions(int argc, char** argv) {
    Options options;
    tessel::scanSwitchesOrExit(argc, argv, {{'f', &options.corpus}, {'o', &options.project}, {'p', &options.baseIndex}},
                               HelpAndExit);
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    std::cout << "Convert a corpus of text into an MORVEN graph (VERSION 1.05)" << std::endl;
    Options options = scanOptions(argc, argv);
    // Without -f the corpus is corpora.txt, and without -o the project is out.
    const std::string corpus = options.corpus.value_or("corpora.txt");
    const std::string project = options.project.value_or("out");

    return tessel::reportFailures([&] {
        HAL::PreprocessHAL hal;
        std::cout << "Start" << std::endl;
        // Given -p, the corpus is added onto that base index; incrimental takes the project before
        // the corpus, while run takes the corpus first.
        if (options.baseIndex)
            hal.incrimental(project, corpus, *options.baseIndex);
        else
            hal.run(corpus, project);
        std::cout << "End" << std::endl;
        return 0;
    });
}
