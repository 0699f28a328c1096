/*
 * Parses tessel_learn's command line with CLI11 into Options and its Parameters, then applies the
 * checks that depend on several switches together. A returned value is the exit status to end
 * with: 0 after --help or --version, 1 after an error, which has already been written to err.
 * std::nullopt means the options are complete and the run goes on. Switch validators follow
 * CLI11's convention, returning "" to accept and a message to reject. --order, --seed, --trails
 * and --no-rewire go through local strings or flags that are copied into Options only after
 * parsing.
 */
#include "Options.h"

#include "util/Version.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace learn {

namespace {

// The window holds 1 to 301 vertices (a wider one ends the search path before its first step),
// or 1000, the whole trail (MEX mode).
std::string checkWindowLength(const std::string& text) {
    try {
        std::size_t used = 0;
        // std::stol throws on text with no digits or a value out of range, and the catch turns
        // that into the rejection below. used must cover the whole text, so "5x" fails even though
        // stol reads the 5.
        const long value = std::stol(text, &used);
        if (used == text.size() && ((value >= 1 && value <= 301) || value == 1000)) return std::string();
    } catch (const std::exception&) {
    }
    return "must be a whole number from 1 to 301, or 1000 for the whole trail (MEX mode); found '" + text + "'";
}

// A seed is a whole number that fits 64 bits: no sign, nothing that wraps or saturates.
bool parseSeed(const std::string& text, std::uint64_t& value) {
    // No more than 20 digits are allowed, since 18446744073709551615 has 20. There is no sign, so
    // "-1" and "+1" are rejected rather than wrapped.
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Rejects before the multiply whenever value * 10 + digit would pass UINT64_MAX. Example:
        // at the last digit of 18446744073709551616, value is 1844674407370955161 and (MAX - 6) /
        // 10 is 1844674407370955160, so it is rejected. With a last digit of 5, the bound is
        // 1844674407370955161, so the digit is accepted and the value is exactly MAX.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

std::string checkSeed(const std::string& text) {
    std::uint64_t value = 0;
    if (parseSeed(text, value)) return std::string();
    return "must be a whole number from 0 to 18446744073709551615; found '" + text + "'";
}

std::string checkTrailRange(const std::string& text) {
    if (parseTrailRange(text)) return std::string();
    return "must be FIRST:LAST, two trail numbers with 1 <= FIRST <= LAST; found '" + text + "'";
}

// Only unsigned decimal digits are accepted, at most 18 of them, so the running value stays below
// 10^18 and inside a 64-bit signed range.
bool wholeNumber(const std::string& text, long& value) {
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

// Splits at the first colon. A second colon lands in the LAST part and fails wholeNumber. Example:
// "3:7" gives {3, 7}, "5:5" is allowed, and "0:5", "7:3" and "7" give nullopt.
std::optional<TrailRange> parseTrailRange(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    TrailRange range;
    if (!wholeNumber(text.substr(0, colon), range.first) || !wholeNumber(text.substr(colon + 1), range.last))
        return std::nullopt;
    if (range.first < 1 || range.first > range.last) return std::nullopt;
    return range;
}

std::string versionText() {
    return std::string("tessel_learn ") + tessel::VERSION + " (" + tessel::IVERSION + ")";
}

std::optional<int> parseCommandLine(int argc, const char* const* argv, Options& o, std::ostream& out,
                                    std::ostream& err) {
    CLI::App app{"tessel_learn: learns patterns and equivalence classes from a project's graph and writes the "
                 "learned project to a directory of its own.",
                 "tessel_learn"};
    // CLI11 reports --version by throwing a ParseError with a success exit code, which the catch
    // below handles.
    app.set_version_flag("--version", versionText());
    app.footer(
        "The defaults of --window-length, --coverage, --eta and --min-significance learned the example grammars best\n"
        "(mean F1 of tessel_grammar eval over examples/{small,toy,nested} at 1 000 and 10 000 sentences);\n"
        "bash bench/eval_defaults.sh SETS... measures them again. They suit corpora of thousands of sentences;\n"
        "on a few hundred short ones, --window-length 5 --min-significance 0.99 lets more patterns through.");
    app.get_formatter()->column_width(36);

    // The learning switches write straight into the Parameters held inside o.
    Parameters& p = o.parameters;

    // Input and output.
    auto* project = app.add_option("--project", o.projectDir,
                                   "input project directory: its one *.idx file, graph.dat (or the *.grp beside the "
                                   "index), patterns.dat if present")
                        ->group("Input and output");
    auto* index = app.add_option("--index", o.indexFile, "input index file (lexicon)")->group("Input and output");
    auto* graph = app.add_option("--graph", o.graphFile, "input graph file (NAME.grp or graph.dat)")
                      ->group("Input and output");
    auto* patterns = app.add_option("--patterns", o.patternsFile, "input patterns file (default: none, an empty store)")
                         ->group("Input and output");
    // --project cannot be given with any of the switches that name the input files one by one.
    project->excludes(index)->excludes(graph)->excludes(patterns);
    // required() only checks that --output appears. An empty value such as --output "" is rejected
    // after parsing.
    app.add_option("--output", o.outputDir, "output directory (replaced only when the new one is complete)")
        ->required()
        ->group("Input and output");

    // Learning parameters: one switch per member of the project object.
    const char* learning = "Learning parameters";
    app.add_option("--window-length", p.windowLength, "vertices per context window; 1000 = the whole trail (MEX mode)")
        ->capture_default_str()
        ->check(CLI::Validator(checkWindowLength, "1..301|1000"))
        ->group(learning);
    app.add_option("--coverage", p.coverage, "share of a class a column must hold to be generalised to it")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 1.0))
        ->group(learning);
    app.add_option("--eta", p.eta, "factor on a path probability before its drop is tested")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 1.0))
        ->group(learning);
    app.add_option("--min-significance", p.minSignificance, "1 - p-value of an accepted segment")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 1.0))
        ->group(learning);
    app.add_option("--min-pattern-length", p.minPatternLength, "least length of a segment, in positions")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 1000.0))
        ->group(learning);
    app.add_option("--flow-threshold", p.flowThreshold, "a class member stays when its flow is above this")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 1.0))
        ->group(learning);
    // The integer switches use integer Range bounds and the fractional ones use double bounds.
    // CLI::Number first rejects text that is not numeric.
    app.add_option("--max-scored-length", p.maxScoredLength, "cap on the length in the rewiring order's score")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0, 1000))
        ->group(learning);
    app.add_option("--boundary-mode", p.boundaryMode, "1: a run reaching a candidate's end counts as a drop there")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0, 1))
        ->group(learning);
    app.add_option("--skip-empty-words", p.skipEmptyWords, "1: drop segments holding an element without a word")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0, 1))
        ->group(learning);
    app.add_option("--source-trails-only", p.sourceTrailsOnly, "1: rewire a pattern only on the trails it was found on")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0, 1))
        ->group(learning);
    app.add_option("--rewiring-mode", p.rewiringMode, "1 single (at most one new pattern per trail); 0, 2, 3 every accepted one")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0, 3))
        ->group(learning);
    app.add_option("--max-iterations-per-path", p.maxIterationsPerPath, "windows per trail, 0 for no bound")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0, 1000000))
        ->group(learning);
    app.add_option("--verbosity", p.verbosity, "0 keeps learning.log short; 1 adds the matrix dumps")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0, 2))
        ->group(learning);

    // The driver.
    const char* driver = "Driver";
    app.add_option("--epochs", o.epochs,
                   "passes over the trails; 0 = until a pass stores nothing (learning also stops then)")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0L, 1000000L))
        ->group(driver);
    // The order is parsed as text so IsMember can limit it to the two words. It becomes an Order
    // after parsing, and "corpus" is the default.
    std::string order = "corpus";
    app.add_option("--order", order, "order of the search paths in an epoch: corpus or shuffle")
        ->capture_default_str()
        ->check(CLI::IsMember({"corpus", "shuffle"}))
        ->group(driver);
    // The seed is taken as a string and checked by checkSeed, so the full unsigned 64-bit range is
    // accepted and signs are refused. Its default text comes from o.seed, so an unchanged value
    // parses back to the same number.
    std::string seed = std::to_string(o.seed);
    app.add_option("--seed", seed, "seed of the shuffled order (0 to 18446744073709551615)")
        ->capture_default_str()
        ->check(CLI::Validator(checkSeed, "UINT64"))
        ->group(driver);
    // The flag is negative on the command line and stored inverted in o.rewire.
    bool noRewire = false;
    app.add_flag("--no-rewire", noRewire, "do not rewire the trails through new patterns")->group(driver);
    // An empty string means --trails was not given, and o.trails is then left as it was.
    std::string trails;
    app.add_option("--trails", trails, "learn from the trails numbered FIRST to LAST only (FIRST:LAST)")
        ->check(CLI::Validator(checkTrailRange, "FIRST:LAST"))
        ->group(driver);
    app.add_flag("--quiet", o.quiet, "no progress on standard error")->group(driver);
    app.add_flag("--echo", o.echo, "the engine's console lines go to standard output instead of console.log")
        ->group(driver);
    app.add_option("--checkpoint-every", o.checkpointEvery,
                   "save the learning state every N search paths and at the end of every epoch, beside the output "
                   "(0: never); a killed run goes on from there with --resume")
        ->capture_default_str()
        ->check(CLI::Range(0L, 1000000000L))
        ->group(driver);
    app.add_flag("--resume", o.resume,
                 "go on from the last checkpoint of an interrupted run: give the same switches and --output as it had")
        ->group(driver);
    app.add_option("--mode", o.mode,
                   "learning mode: generalise (classes validated by where their members stand, and the trails' "
                   "top level grouped into classes) or literal (the engine as it stands, byte for byte)")
        ->capture_default_str()
        ->check(CLI::IsMember({MODE_LITERAL, MODE_GENERALISE}))
        ->group(learning);
    app.add_option("--class-cosine", p.classCosine,
                   "generalise: a class keeps the members whose left and right neighbours are alike, clustered "
                   "while their mean cosine is at least this")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 1.0))
        ->group(learning);
    app.add_option("--class-sides", p.classSides,
                   "generalise: how --class-cosine and --expand-cosine judge two words: both (the smaller of "
                   "the left and right cosines) or mean (their mean)")
        ->capture_default_str()
        ->check(CLI::IsMember({"both", "mean"}))
        ->group(learning);
    app.add_option("--expand-cosine", p.expandCosine,
                   "generalise: a new class also takes every word whose left and right neighbours are alike "
                   "its members' (mean cosine at least this); 0: none")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 1.0))
        ->group(learning);
    app.add_option("--final-share", p.finalShare,
                   "generalise: a pattern is stored only if its last word or class ends at least this share "
                   "of the sentences it stands in; 0: none")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 1.0))
        ->group(learning);
    app.add_option("--unit-cosine", p.unitCosine,
                   "generalise: after each epoch, the words and patterns of the trails whose left and right "
                   "neighbours are alike (clustered while their mean cosine is at least this) become classes "
                   "that stand in the trails; 0: none")
        ->capture_default_str()
        ->check(CLI::Number)
        ->check(CLI::Range(0.0, 1.0))
        ->group(learning);
    app.add_option("--unit-rounds", p.unitRounds,
                   "generalise: rounds of that grouping after each epoch, the classes of one round being units "
                   "of the next (fewer when a round makes no class)")
        ->capture_default_str()
        ->check(CLI::Range(1, 1000))
        ->group(learning);

    // Several learners.
    const char* several = "Several learners";
    // No capture_default_str here, so --help shows no default. The text describes the default
    // instead.
    app.add_option("--learners", o.learners,
                   "N learners over shuffled orders (learner k: --order shuffle --seed S+k-1), combined into one "
                   "output; default 1, or as many as an input of several learners has")
        ->check(CLI::Range(1, 1000))
        ->group(several);
    app.add_option("--jobs", o.jobs, "learner processes run at once (default: the number of processors)")
        ->check(CLI::Range(1, 1000))
        ->group(several);
    // expected(1, -1) makes --combine take one or more directories.
    auto* combine = app.add_option("--combine", o.combine,
                                   "put the outputs of separate tessel_learn runs on one input together as one "
                                   "output of several learners (into --output)")
                        ->expected(1, -1)
                        ->group(several);
    // --combine reads existing outputs rather than an input project, so the input switches and
    // --resume cannot be given with it. --output is still required.
    combine->excludes(project)->excludes(index)->excludes(graph)->excludes(patterns);
    combine->excludes("--resume");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Only --help and --version throw with the success code. app.exit prints their text to
        // out.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
            app.exit(e, out, err);  // --help or --version
            return 0;
        }
        err << "tessel_learn: error: " << e.what() << "\n"
            << "Run 'tessel_learn --help' for the switches." << std::endl;
        return 1;
    }

    // These checks run after parsing because they need the final --mode. count() counts only
    // switches written on the command line, so the defaults of these parameters never set this
    // off.
    for (const char* generaliseOnly :
         {"--class-cosine", "--class-sides", "--expand-cosine", "--final-share", "--unit-cosine", "--unit-rounds"}) {
        if (app.count(generaliseOnly) > 0 && o.mode != MODE_GENERALISE) {
            err << "tessel_learn: error: " << generaliseOnly << ": applies to --mode " << MODE_GENERALISE << " only\n"
                << "Run 'tessel_learn --help' for the switches." << std::endl;
            return 1;
        }
    }
    // Records whether --order was written, so a default corpus order can be told apart from one
    // that was asked for in the learners check below.
    o.orderGiven = app.count("--order") > 0;
    // The result is not tested because checkSeed already accepted this text, or it is the
    // default's own to_string.
    parseSeed(seed, o.seed);
    // With --combine, only the order and the output name are set. The input, --no-rewire and
    // --trails handling below is skipped.
    if (!o.combine.empty()) {
        o.order = order == "shuffle" ? Order::Shuffle : Order::Corpus;
        if (o.outputDir.empty()) {
            err << "tessel_learn: error: --output: the output directory name is empty" << std::endl;
            return 1;
        }
        return std::nullopt;
    }
    // The input must be given as --project, or as both --index and --graph. --patterns is
    // optional.
    if (o.projectDir.empty() && (o.indexFile.empty() || o.graphFile.empty())) {
        err << "tessel_learn: error: name the input: --project DIR, or --index FILE and --graph FILE\n"
            << "Run 'tessel_learn --help' for the switches." << std::endl;
        return 1;
    }
    if (o.outputDir.empty()) {
        err << "tessel_learn: error: --output: the output directory name is empty" << std::endl;
        return 1;
    }
    o.order = order == "shuffle" ? Order::Shuffle : Order::Corpus;
    o.rewire = !noRewire;
    // checkTrailRange has already accepted the text, so parseTrailRange gives a value here.
    if (!trails.empty()) o.trails = parseTrailRange(trails);
    // Several learners are rejected only when --order corpus was written explicitly. A default
    // order stays Corpus in o.order and gets through this check.
    if (o.learners > 1 && o.orderGiven && o.order == Order::Corpus) {
        err << "tessel_learn: error: --order corpus: several learners each learn in a shuffled order of their own\n"
            << "Run 'tessel_learn --help' for the switches." << std::endl;
        return 1;
    }
    return std::nullopt;
}

}  // namespace learn
