// tessel_grammar: reads a project as a context-free grammar to generate sentences from it, parse
// sentences with it, compare two grammars, score bracketings and export the grammar.
#include "Commands.h"
#include "Generator.h"

#include "util/FatalError.h"
#include "util/ReportFailures.h"

#include <CLI/CLI.hpp>

#include <iostream>

namespace {

// Gives a subcommand the positional PROJECT and the named file options. All five fill one
// ProjectArgument, and the run functions decide how they combine.
void projectSwitches(CLI::App* command, grammar::ProjectArgument& project) {
    command->add_option("PROJECT", project.path,
                        "project directory (one *.idx, graph.dat, patterns.dat), or its index file");
    command->add_option("--project", project.projectOption, "the project directory, as tessel_learn names it");
    command->add_option("--index", project.index, "the index file, for other layouts");
    command->add_option("--graph", project.graph, "the graph file (default: graph.dat beside the index)");
    command->add_option("--patterns", project.patterns, "the patterns file (default: patterns.dat beside the index)");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tessel_grammar: generate, parse, evaluate and export the grammar of a project"};
    // Exactly one subcommand must be given, so after parsing the chain of checks below meets
    // exactly one that was used.
    app.require_subcommand(1);

    grammar::GenerateOptions generate;
    // The default is set before add_option so that capture_default_str shows it in the help text.
    generate.maxDepth = grammar::Generator::kDefaultMaxDepth;
    CLI::App* gen = app.add_subcommand("generate", "sample sentences from the grammar, one per line");
    projectSwitches(gen, generate.project);
    // Zero sentences are allowed here, but eval's -n must be positive. --seed has no default and
    // must be given.
    gen->add_option("-n", generate.count, "number of sentences")->required()->check(CLI::NonNegativeNumber);
    gen->add_option("--seed", generate.seed, "seed of the random choices")->required();
    gen->add_option("--max-depth", generate.maxDepth, "deepest derivation kept; deeper ones are retried")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    gen->add_flag("--brackets", generate.brackets, "add a tab and the gold bracketing to each sentence");

    grammar::ParseOptions parse;
    CLI::App* par = app.add_subcommand("parse", "parse sentences from standard input: 1 or 0, a tab, the sentence");
    projectSwitches(par, parse.project);
    // The option is kept so that --partial can require it.
    CLI::Option* parseBrackets =
        par->add_flag("--brackets", parse.brackets, "write an accepted sentence as one analysis in brackets");
    par->add_flag("--partial", parse.partial,
                  "with --brackets: write a rejected sentence (still 0) in brackets too, as the fewest learned units "
                  "that cover it, patterns where they match and words elsewhere")
        ->needs(parseBrackets);

    grammar::EvalOptions eval;
    eval.maxDepth = grammar::Generator::kDefaultMaxDepth;
    CLI::App* ev = app.add_subcommand("eval", "recall, precision and F1 of learned grammars against a target");
    ev->add_option("--target", eval.target, "the target project")->required();
    ev->add_option("--learned", eval.learned, "a learned project (repeat for several)")->required();
    ev->add_option("-n", eval.count, "sentences generated each way")->required()->check(CLI::PositiveNumber);
    ev->add_option("--seed", eval.seed, "seed of the random choices")->required();
    ev->add_option("--max-depth", eval.maxDepth, "deepest derivation kept; deeper ones are retried")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    ev->add_option("--json", eval.json, "also write the figures to this JSON file");

    grammar::BracketsOptions brackets;
    CLI::App* br = app.add_subcommand("brackets", "unlabeled bracket precision, recall and F1 against gold brackets");
    br->add_option("--gold", brackets.gold, "the gold bracketing, one sentence per line")->required();
    br->add_option("--test", brackets.test, "the bracketing to score, one sentence per line")->required();
    br->add_option("--json", brackets.json, "also write the figures to this JSON file");

    grammar::ExportOptions exportOptions;
    bool asJson = false, asCfg = false, asDot = false;
    CLI::App* ex = app.add_subcommand("export", "the store as JSON, the grammar as a CFG, the pattern trees as DOT");
    projectSwitches(ex, exportOptions.project);
    CLI::Option* json = ex->add_flag("--json", asJson, "the store as JSON");
    CLI::Option* cfg = ex->add_flag("--cfg", asCfg, "the grammar in the rule notation of NLTK's CFG.fromstring");
    CLI::Option* dot = ex->add_flag("--dot", asDot, "the pattern trees as Graphviz DOT");
    // These exclusions allow at most one format. Giving none passes the parser and is refused when
    // export runs.
    json->excludes(cfg)->excludes(dot);
    cfg->excludes(dot);
    CLI::Option* pattern = ex->add_option("--pattern", exportOptions.pattern, "with --dot: only the tree of this pattern");
    // --pattern without --dot is a parse error.
    pattern->needs(dot);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "Error: " << e.what() << "; run with --help for usage" << std::endl;
        return 1;
    }

    // Each branch returns the status of its run function. A subcommand object tests true only when
    // it was given on the command line.
    return tessel::reportFailures([&] {
        if (*gen) return grammar::runGenerate(generate, std::cout, std::cerr);
        if (*par) return grammar::runParse(parse, std::cin, std::cout, std::cerr);
        if (*ev) return grammar::runEval(eval, std::cout, std::cerr);
        if (*br) return grammar::runBrackets(brackets, std::cout);
        // Export is the only subcommand left here, because exactly one was required.
        if (!asJson && !asCfg && !asDot) throw tessel::FatalError("Error: export needs one of --json, --cfg or --dot");
        // The flags exclude one another, so the order of tests does not matter. Json is what
        // remains when neither --cfg nor --dot is set.
        exportOptions.format = asCfg ? grammar::ExportOptions::Format::Cfg
                               : asDot ? grammar::ExportOptions::Format::Dot
                                       : grammar::ExportOptions::Format::Json;
        return grammar::runExport(exportOptions, std::cout, std::cerr);
    });
}
