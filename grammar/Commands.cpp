#include "Commands.h"

#include "Brackets.h"
#include "EarleyParser.h"
#include "Export.h"
#include "Generator.h"
#include "GrammarBuilder.h"
#include "LoadedGrammar.h"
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

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i) text += ' ';
        text += words[i];
    }
    return text;
}

void checkWritten(std::ostream& out) {
    out.flush();
    if (!out) throw tessel::FatalError("Error: cannot write standard output");
}

// Writes a whole file beside its name and renames it into place.
void writeFile(const std::string& path, const std::string& content) {
    tessel::ReportFile file(path);
    if (!file.open()) throw tessel::FatalError("Error: cannot create " + path + ": " + std::strerror(errno));
    file.out << content;
    if (!file.commit()) throw tessel::FatalError("Error: cannot write " + path + ": " + std::strerror(errno));
}

// A count that redraws itself on standard error, on a terminal only.
class Progress {
public:
    Progress(std::string what, long total) : what_(std::move(what)), total_(total), shown_(::isatty(2) == 1) {}
    ~Progress() {
        if (shown_ && drawn_) std::cerr << "\r\033[K" << std::flush;
    }
    void step(long done) {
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

// The seed of the k-th generator of a run (k = 0 for the first): splitmix64 of the seed and k,
// so that the streams of one run do not overlap in any way that matters.
std::uint64_t streamSeed(std::uint64_t seed, std::uint64_t k) {
    std::uint64_t z = seed + 0x9e3779b97f4a7c15ULL * (k + 1);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// eval draws from streams of its own: a corpus made by generate with some seed is not what eval
// tests with the same seed, so that a learner is not scored on its own training sentences.
constexpr std::uint64_t kEvalStreams = 1;

std::string fixed(double value) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(4) << value;
    return text.str();
}

}  // namespace

ProjectLocation ProjectArgument::locate() const {
    if (!index.empty()) {
        if (!path.empty()) throw tessel::FatalError("Error: name the project either as PROJECT or with --index, not both");
        return locateFiles(index, graph, patterns);
    }
    if (!graph.empty() || !patterns.empty())
        throw tessel::FatalError("Error: --graph and --patterns go with --index");
    if (path.empty()) throw tessel::FatalError("Error: no project given; name a PROJECT directory or --index FILE");
    return locateProject(path);
}

std::vector<std::string> sentenceWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    if (!words.empty() && words.front() == "*") words.erase(words.begin());
    if (!words.empty() && words.back()[0] == '#') words.pop_back();
    return words;
}

int runGenerate(const GenerateOptions& options, std::ostream& out, std::ostream& err) {
    if (options.count < 0) throw tessel::FatalError("Error: -n must not be negative");
    const ProjectLocation where = options.project.locate();
    auto loaded = load(where, err);
    Generator generator(loaded->grammar, streamSeed(options.seed, 0), options.maxDepth, where.name);
    std::vector<Span> spans;
    std::string line;
    for (long i = 0; i < options.count; ++i) {
        const std::vector<std::string> words = generator.sentence(options.brackets ? &spans : nullptr);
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
        const bool ok = options.brackets ? parser.parse(words, spans) : parser.accepts(words);
        out << (ok ? "1\t" : "0\t") << (ok && options.brackets ? renderBrackets(words, spans) : joined(words)) << '\n';
        accepted += ok;
        ++total;
    }
    if (in.bad()) throw tessel::FatalError("Error: read error on standard input");
    checkWritten(out);
    err << "Accepted " << accepted << " of " << total << " sentences" << std::endl;
    return 0;
}

int runEval(const EvalOptions& options, std::ostream& out, std::ostream& err) {
    if (options.count <= 0) throw tessel::FatalError("Error: -n must be at least 1");
    if (options.learned.empty()) throw tessel::FatalError("Error: name at least one --learned PROJECT");
    auto target = load(locateProject(options.target), err);
    std::vector<std::unique_ptr<LoadedGrammar>> learned;
    for (const std::string& path : options.learned) learned.push_back(load(locateProject(path), err));

    // Recall: the target's sentences that some learned grammar accepts.
    long recalled = 0, targetRetries = 0;
    {
        Generator generator(target->grammar, streamSeed(options.seed, kEvalStreams), options.maxDepth, options.target);
        std::vector<EarleyParser> parsers;
        for (const auto& l : learned) parsers.emplace_back(l->grammar);
        Progress progress("recall: sentences", options.count);
        for (long i = 0; i < options.count; ++i) {
            const std::vector<std::string> words = generator.sentence();
            for (EarleyParser& parser : parsers)
                if (parser.accepts(words)) {
                    ++recalled;
                    break;
                }
            progress.step(i + 1);
        }
        targetRetries = generator.retries();
    }
    // Precision: the learned grammars' sentences that the target accepts; N is shared out evenly.
    long precise = 0, learnedRetries = 0;
    {
        EarleyParser parser(target->grammar);
        Progress progress("precision: sentences", options.count);
        long done = 0;
        const long k = static_cast<long>(learned.size());
        for (long j = 0; j < k; ++j) {
            Generator generator(learned[static_cast<std::size_t>(j)]->grammar, streamSeed(options.seed, kEvalStreams + 1 + static_cast<std::uint64_t>(j)),
                                options.maxDepth, options.learned[static_cast<std::size_t>(j)]);
            const long share = options.count / k + (j < options.count % k ? 1 : 0);
            for (long i = 0; i < share; ++i) {
                if (parser.accepts(generator.sentence())) ++precise;
                progress.step(++done);
            }
            learnedRetries += generator.retries();
        }
    }

    const double recall = static_cast<double>(recalled) / static_cast<double>(options.count);
    const double precision = static_cast<double>(precise) / static_cast<double>(options.count);
    const double f1 = recall + precision > 0 ? 2 * recall * precision / (recall + precision) : 0;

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

struct BracketedLine {
    std::vector<std::string> words;
    std::vector<Span> spans;
};

std::vector<BracketedLine> readBracketFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw tessel::FatalError("Error: " + path + " does not open");
    std::vector<BracketedLine> lines;
    std::string line;
    long number = 0;
    while (std::getline(in, line)) {
        ++number;
        // The bracketing is the last tab-separated field: generate writes "sentence<TAB>[...]",
        // parse "1<TAB>[...]" (or the bare sentence when it did not accept it).
        const std::size_t tab = line.rfind('\t');
        const std::string text = tab == std::string::npos ? line : line.substr(tab + 1);
        BracketedLine b;
        try {
            readBrackets(text, b.words, b.spans);
        } catch (const std::invalid_argument& e) {
            throw tessel::FatalError("Error: " + path + ":" + std::to_string(number) + ": " + e.what());
        }
        lines.push_back(std::move(b));
    }
    if (in.bad()) throw tessel::FatalError("Error: read error in " + path);
    return lines;
}

}  // namespace

int runBrackets(const BracketsOptions& options, std::ostream& out) {
    const std::vector<BracketedLine> gold = readBracketFile(options.gold);
    const std::vector<BracketedLine> test = readBracketFile(options.test);
    if (gold.size() != test.size())
        throw tessel::FatalError("Error: " + options.gold + " has " + std::to_string(gold.size()) + " sentences but " +
                                 options.test + " has " + std::to_string(test.size()));
    BracketScore score, baseline;
    for (std::size_t i = 0; i < gold.size(); ++i) {
        if (gold[i].words != test[i].words)
            throw tessel::FatalError("Error: " + options.test + ":" + std::to_string(i + 1) + ": the sentence is not the one of " +
                                     options.gold + ":" + std::to_string(i + 1));
        const int n = static_cast<int>(gold[i].words.size());
        const std::vector<Span> g = scoredSpans(gold[i].spans, n);
        addSentence(score, g, scoredSpans(test[i].spans, n));
        addSentence(baseline, g, rightBranching(n));
    }
    if (!options.json.empty()) {
        Json json;
        json["precision"] = score.precision();
        json["recall"] = score.recall();
        json["f1"] = score.f1();
        json["sentences"] = gold.size();
        json["gold"] = score.gold;
        json["test"] = score.test;
        json["matched"] = score.matched;
        json["rightBranching"] = {{"precision", baseline.precision()}, {"recall", baseline.recall()}, {"f1", baseline.f1()}};
        writeFile(options.json, tessel::jsonText(json, 1) + "\n");
    }
    out << "sentences " << gold.size() << ", gold brackets " << score.gold << ", test brackets " << score.test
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
    const bool several = loaded->severalLearners();
    switch (options.format) {
        case ExportOptions::Format::Json:
            several ? exportJson(loaded->projects, text) : exportJson(loaded->projects.front(), text);
            break;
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
