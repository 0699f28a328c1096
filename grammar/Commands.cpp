/*
 * Carries out each command of the program: it turns the project named on the command line into a
 * location, loads the grammar and runs the generator, the parser, the evaluation, the bracket
 * scorer or an exporter over it. Results go to the given output stream, and counts and retry
 * totals go to the error stream after checkWritten has flushed the output, throwing FatalError if
 * the output failed. JSON reports are built as ordered JSON, so keys keep the order they are set
 * in, and are written whole through writeFile before the text report. Progress during an
 * evaluation is drawn on standard error only when that is a terminal.
 */
#include "Commands.h"

#include "Brackets.h"
#include "EarleyParser.h"
#include "Export.h"
#include "Generator.h"
#include "GrammarBuilder.h"
#include "LoadedGrammar.h"
#include "Evaluation.h"
#include "Project.h"

#include "util/FatalError.h"
#include "util/JsonText.h"
#include "util/ReportFile.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace grammar {

namespace {

using Json = nlohmann::ordered_json;

std::unique_ptr<LoadedGrammar> load(const ProjectLocation& where, std::ostream& err) { return loadGrammar(where, err); }

// Puts one blank between words and none at either end, so an empty sentence gives an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) text += ' ';
        text += words[i];
    }
    return text;
}

// Flushing first makes a failed write show in the stream state here, so a bad stream ends the
// command with FatalError even after every line was handed over.
void checkWritten(std::ostream& out) {
    out.flush();
    if (!out) throw tessel::FatalError("Error: cannot write standard output");
}

// Writes a whole file beside its name and renames it into place.
void writeFile(const std::string& path, const std::string& content) {
    tessel::ReportFile file(path);
    if (!file.open()) throw tessel::FatalError("Error: cannot create " + path + ": " + std::strerror(errno));
    file.out << content;
    // A failed commit throws instead of returning quietly, so the command never reports success
    // while the file at path is unwritten.
    if (!file.commit()) throw tessel::FatalError("Error: cannot write " + path + ": " + std::strerror(errno));
}

// A count that redraws itself on standard error, on a terminal only.
class Progress {
public:
    // Whether to draw is decided once, from whether file descriptor 2 is a terminal, so redirected
    // standard error gets no carriage returns or escape codes.
    Progress(std::string what, long total) : what_(std::move(what)), total_(total), shown_(::isatty(2) == 1) {}
    ~Progress() {
        // Returns to the line start and clears to its end, so later messages begin on a clean
        // line; nothing is written if no step was ever drawn.
        if (shown_ && drawn_) std::cerr << "\r\033[K" << std::flush;
    }
    void step(long done) {
        // Redraws only on multiples of 250 and at the total: with total 1000 the line shows at
        // 250, 500, 750 and 1000.
        if (!shown_ || (done % 250 != 0 && done != total_)) return;
        std::cerr << '\r' << what_ << ' ' << done << '/' << total_ << std::flush;
        drawn_ = true;
    }

private:
    std::string what_;
    long total_;
    bool shown_;
    bool drawn_ = false;
};

// Four decimals for every score, so 2/3 prints as 0.6667.
std::string fixed(double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(4) << value;
    return text.str();
}

}  // namespace

// PROJECT and --project are two spellings of one directory and exclude each other; --index
// excludes both and is the only way to give --graph and --patterns. For example, --index with
// --graph goes to locateFiles, while PROJECT with --graph is refused.
ProjectLocation ProjectArgument::locate() const {
    if (!path.empty() && !projectOption.empty())
        throw tessel::FatalError("Error: name the project either as PROJECT or with --project, not both");
    const std::string& dir = path.empty() ? projectOption : path;
    if (!index.empty()) {
        if (!dir.empty())
            throw tessel::FatalError("Error: name the project either as PROJECT (or --project) or with --index, not both");
        return locateFiles(index, graph, patterns);
    }
    if (!graph.empty() || !patterns.empty())
        throw tessel::FatalError("Error: --graph and --patterns go with --index");
    if (dir.empty()) throw tessel::FatalError("Error: no project given; name a PROJECT directory, --project DIR or --index FILE");
    return locateProject(dir);
}

// Tokens come from stream extraction, so none is empty. For example, "* the dog runs #2" gives
// the, dog, runs, and a line holding only "*" gives no words.
std::vector<std::string> sentenceWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty() && words.front() == "*") words.erase(words.begin());
    // The first character is always there because every token has at least one.
    if (!words.empty() && words.back()[0] == '#') words.pop_back();
    return words;
}

// A count of zero is allowed; it writes no lines but still reports the retries.
int runGenerate(const GenerateOptions& options, std::ostream& out, std::ostream& err) {
    if (options.count < 0) throw tessel::FatalError("Error: -n must not be negative");
    const ProjectLocation where = options.project.locate();
    auto loaded = load(where, err);
    Generator generator(loaded->grammar, streamSeed(options.seed, 0), options.maxDepth, where.name);
    std::vector<Span> spans;
    std::string line;
    for (long i = 0; i < options.count; ++i) {
        // Spans are asked for only when brackets are on; otherwise the generator gets a null
        // pointer and spans is not used.
        const std::vector<std::string> words = generator.sentence(options.brackets ? &spans : nullptr);
        // The whole line, brackets and newline included, is built first and written with one
        // insertion.
        line = joined(words);
        if (options.brackets) line += '\t' + renderBrackets(words, spans);
        line += '\n';
        out << line;
    }
    checkWritten(out);
    err << "Retries: " << generator.retries() << " (derivations deeper than " << generator.maxDepth() << " levels)"
        << std::endl;
    return 0;
}

int runParse(const ParseOptions& options, std::istream& in, std::ostream& out, std::ostream& err) {
    const ProjectLocation where = options.project.locate();
    auto loaded = load(where, err);
    GrammarParser parser(*loaded);
    std::vector<Span> spans;
    std::string line;
    long accepted = 0, total = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> words = sentenceWords(line);
        // Without brackets only acceptance is needed, so accepts is used; parse also fills spans
        // for an accepted sentence.
        const bool ok = options.brackets ? parser.parse(words, spans) : parser.accepts(words);
        // Partial applies only to a rejected sentence when brackets are on: cover then fills
        // spans, and the line still starts with 0.
        const bool partial = !ok && options.brackets && options.partial;
        if (partial) parser.cover(words, spans);
        // Otherwise the sentence is echoed as its words rejoined by single blanks, so a leading
        // "*" or final "#" token does not come back.
        out << (ok ? "1\t" : "0\t") << ((ok && options.brackets) || partial ? renderBrackets(words, spans) : joined(words))
            << '\n';
        accepted += ok;
        ++total;
    }
    // getline stops both at the end of input and on a read error; only bad() tells them apart, so
    // a clean end is not treated as a failure.
    if (in.bad()) throw tessel::FatalError("Error: read error on standard input");
    checkWritten(out);
    err << "Accepted " << accepted << " of " << total << " sentences" << std::endl;
    return 0;
}

int runEval(const EvalOptions& options, std::ostream& out, std::ostream& err) {
    // Unlike generate, zero sentences is refused here; the count is printed as the denominator of
    // recall and precision.
    if (options.count <= 0) throw tessel::FatalError("Error: -n must be at least 1");
    if (options.learned.empty()) throw tessel::FatalError("Error: name at least one --learned PROJECT");
    auto target = load(locateProject(options.target), err);
    // learned owns the loaded grammars for the whole evaluation; learnedGrammars holds plain
    // pointers to them, in the order the projects were named.
    std::vector<std::unique_ptr<LoadedGrammar>> learned;
    std::vector<const LoadedGrammar*> learnedGrammars;
    for (const std::string& path : options.learned) {
        learned.push_back(load(locateProject(path), err));
        learnedGrammars.push_back(learned.back().get());
    }
    std::unique_ptr<Progress> progress;
    const EvalResult result =
        evaluate(*target, options.target, learnedGrammars, options.learned, options.count, options.seed, options.maxDepth,
                 [&](long done, long total) {
                     // done runs past options.count into the precision pass: with count 1000, done
                     // 1000 draws and then clears the recall line, and done 1250 draws precision
                     // 250/1000.
                     if (done <= options.count) {
                         if (!progress) progress = std::make_unique<Progress>("recall: sentences", options.count);
                         progress->step(done);
                         if (done == options.count) progress.reset();
                     } else {
                         if (!progress) progress = std::make_unique<Progress>("precision: sentences", options.count);
                         progress->step(done - options.count);
                     }
                     (void)total;
                 });
    // Clears any line still drawn before the report is printed.
    progress.reset();
    const long recalled = result.recalled, precise = result.precise;
    const long targetRetries = result.targetRetries, learnedRetries = result.learnedRetries;
    const double recall = result.recall(), precision = result.precision(), f1 = result.f1();

    // The JSON report is written before the text report, so a failure to write it ends the command
    // before anything reaches out.
    if (!options.json.empty()) {
        Json json;
        json["recall"] = recall;
        json["precision"] = precision;
        json["f1"] = f1;
        json["n"] = options.count;
        json["seed"] = options.seed;
        json["target"] = options.target;
        json["learned"] = options.learned;
        json["recalled"] = recalled;
        json["precise"] = precise;
        json["retries"] = {{"target", targetRetries}, {"learned", learnedRetries}};
        writeFile(options.json, tessel::jsonText(json, 1) + "\n");
    }

    out << "target   " << options.target << '\n';
    for (const std::string& l : options.learned) out << "learned  " << l << '\n';
    out << "sentences " << options.count << " each way, seed " << options.seed << "\n\n";
    out << "measure    value   sentences\n";
    out << "recall     " << fixed(recall) << "  " << recalled << "/" << options.count
        << "  target sentences a learned grammar accepts\n";
    out << "precision  " << fixed(precision) << "  " << precise << "/" << options.count
        << "  learned sentences the target accepts\n";
    out << "f1         " << fixed(f1) << '\n';
    checkWritten(out);
    err << "Retries: target " << targetRetries << ", learned " << learnedRetries << " (derivations deeper than "
        << options.maxDepth << " levels)" << std::endl;
    return 0;
}

namespace {

// A file that will not open and a read error part way are both fatal; a last line without a
// newline is still kept.
std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw tessel::FatalError("Error: " + path + " does not open");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    if (in.bad()) throw tessel::FatalError("Error: read error in " + path);
    return lines;
}

}  // namespace

int runBrackets(const BracketsOptions& options, std::ostream& out) {
    // Both files are read whole before scoring, and the right-branching baseline comes back with
    // the test score so it can be printed on its own row.
    const BracketResult result =
        scoreBrackets(readLines(options.gold), readLines(options.test), options.gold, options.test);
    const BracketScore& score = result.score;
    const BracketScore& baseline = result.baseline;
    if (!options.json.empty()) {
        Json json;
        json["precision"] = score.precision();
        json["recall"] = score.recall();
        json["f1"] = score.f1();
        json["sentences"] = result.sentences;
        json["gold"] = score.gold;
        json["test"] = score.test;
        json["matched"] = score.matched;
        json["rightBranching"] = {{"precision", baseline.precision()}, {"recall", baseline.recall()}, {"f1", baseline.f1()}};
        writeFile(options.json, tessel::jsonText(json, 1) + "\n");
    }
    out << "sentences " << result.sentences << ", gold brackets " << score.gold << ", test brackets " << score.test
        << ", matched " << score.matched << "\n\n";
    out << "bracketing       precision  recall  f1\n";
    out << "test             " << fixed(score.precision()) << "     " << fixed(score.recall()) << "  " << fixed(score.f1())
        << '\n';
    out << "right-branching  " << fixed(baseline.precision()) << "     " << fixed(baseline.recall()) << "  "
        << fixed(baseline.f1()) << '\n';
    checkWritten(out);
    return 0;
}

int runExport(const ExportOptions& options, std::ostream& out, std::ostream& err) {
    const ProjectLocation where = options.project.locate();
    auto loaded = load(where, err);
    // Built whole first, so that a failure part way writes nothing.
    std::ostringstream text;
    // With several learners the whole list of projects is exported; otherwise only the first
    // project is.
    const bool several = loaded->severalLearners();
    switch (options.format) {
        case ExportOptions::Format::Json:
            several ? exportJson(loaded->projects, text) : exportJson(loaded->projects.front(), text);
            break;
        // The CFG form is written from the loaded grammar itself, so it has no separate case for
        // several learners.
        case ExportOptions::Format::Cfg: exportCfg(loaded->grammar, text); break;
        case ExportOptions::Format::Dot:
            several ? exportDot(loaded->projects, text, options.pattern)
                    : exportDot(loaded->projects.front(), text, options.pattern);
            break;
    }
    out << text.str();
    checkWritten(out);
    return 0;
}

}  // namespace grammar
