// A store the learning engine writes, read as a grammar: whatever the engine learned and rewired,
// the trails still spell the corpus, so the grammar accepts every sentence it was learned from.
#include "EarleyParser.h"
#include "GrammarBuilder.h"
#include "Project.h"
#include "TempDir.h"

#include "patterns/PatternAcquisition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace {

using testing_support::TempDir;

// The project object reads "graph.dat" from the working directory: work there for a while.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& dir) {
        char here[4096];
        if (::getcwd(here, sizeof here)) saved_ = here;
        if (::chdir(dir.c_str()) != 0) throw std::runtime_error("cannot enter " + dir);
    }
    ~WorkingDirectory() {
        if (!saved_.empty()) (void)::chdir(saved_.c_str());
    }

private:
    std::string saved_;
};

// The engine reports on standard output; the test keeps it to itself.
class QuietConsole {
public:
    explicit QuietConsole(std::ostream& sink) : saved_(std::cout.rdbuf(sink.rdbuf())) {}
    ~QuietConsole() { std::cout.rdbuf(saved_); }

private:
    std::streambuf* saved_;
};

TEST(LearnedStore, TheGrammarAcceptsTheCorpusItWasLearnedFrom) {
    TempDir dir;
    // A corpus from the toy grammar's shapes: determiners, adjectives, nouns, verbs, prepositions.
    const char* const det[] = {"the", "a"};
    const char* const adj[] = {"big", "small", ""};
    const char* const noun[] = {"dog", "cat", "bird", "park"};
    const char* const verb[] = {"sees", "chases"};
    std::ostringstream corpus;
    std::vector<std::string> sentences;
    unsigned state = 12345;
    auto pick = [&](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    for (int i = 0; i < 150; ++i) {
        std::string s = std::string(det[pick(2)]) + " ";
        const std::string a = adj[pick(3)];
        if (!a.empty()) s += a + " ";
        s += std::string(noun[pick(4)]) + " " + verb[pick(2)] + " " + det[pick(2)] + " " + noun[pick(4)];
        if (pick(3) == 0) s += std::string(" in ") + det[pick(2)] + " park";
        sentences.push_back(s);
        corpus << s << " #\n";
    }
    dir.write("corpus.txt", corpus.str());
    const auto made = testing_support::runIn(dir.path(), TESSEL_BIN, {"-f", "corpus.txt", "-o", "c"});
    ASSERT_EQ(made.status, 0) << made.err;
    ASSERT_EQ(testing_support::runIn(dir.path(), "/bin/cp", {"c.grp", "graph.dat"}).status, 0);

    long learned = 0;
    {
        WorkingDirectory here(dir.path());
        std::ostringstream console;
        QuietConsole quiet(console);
        PatternAcquisition project("c.idx", "", "c");
        project.windowLength = 4;
        project.eta = 0.9;
        project.minSignificance = 0.99;
        project.minPatternLength = 2;
        project.coverage = 0.65;
        project.flowThreshold = 0;
        std::ofstream log("learn.log"), trails("trails.log");
        for (long t = 1; t <= project.graph->numTrails; ++t) {
            project.startEdgeId = t * 1000;
            project.process(log, trails);
        }
        project.rewireExistingPatterns(log);
        project.serialize(0, 0, "learned", true);
        learned = static_cast<long>(project.patterns.byId.size());
    }
    ASSERT_GT(learned, 0) << "the engine learned nothing from the corpus; the test needs patterns";

    const grammar::Project project =
        grammar::loadProject(grammar::locateFiles(dir.file("c.idx"), dir.file("learnedgraph.dat"), dir.file("learnedpatterns.dat")));
    std::ostringstream warnings;
    const grammar::Grammar g = grammar::buildGrammar(project, warnings);
    EXPECT_EQ(warnings.str(), "");
    // The trails run through the learned patterns: the start symbol is more than the corpus.
    bool throughPatterns = false;
    for (const auto& trail : project.trails)
        for (const long v : trail) throughPatterns = throughPatterns || project.store->byId.count(v) > 0;
    EXPECT_TRUE(throughPatterns);
    grammar::EarleyParser parser(g);
    for (const std::string& s : sentences) {
        std::istringstream in(s);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        EXPECT_TRUE(parser.accepts(words)) << s;
    }
}

}  // namespace
