// The extension module of the Python package: tessel's library (learning, a project read as a
// grammar, evaluation) called directly, never through a program. The Python layer (tessel/)
// gives it its shape; this file only converts values, releases the interpreter while the engine
// runs, and turns the library's failures into Python exceptions.
#include "Ensemble.h"
#include "Options.h"
#include "Signals.h"

#include "EarleyParser.h"
#include "Evaluation.h"
#include "Export.h"
#include "Generator.h"
#include "LoadedGrammar.h"
#include "PatternText.h"
#include "ProjectLocation.h"

#include "GrammarConverter.h"
#include "GrammarInput.h"
#include "ProjectFiles.h"

#include "PreprocessHAL.h"

#include "ensemble/EnsembleDir.h"
#include "graph/RepDataStruct.h"
#include "util/FatalError.h"
#include "util/NullBuffer.h"

#include <pybind11/functional.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace py = pybind11;
namespace fs = std::filesystem;

namespace {

// Made by PyErr_NewExceptionWithDoc in the module's init and exported as FormatError. raiseFailure
// raises it for every failure not classed as a missing file.
py::object formatError;  // tessel.FormatError, set when the module loads

// A library failure as the Python exception it stands for: a file that is missing or does not
// open is FileNotFoundError, anything else wrong with a file's content FormatError.
[[noreturn]] void raiseFailure(std::string message) {
    // The library's "Error: " prefix is dropped, so "Error: g.idx does not open" becomes "g.idx
    // does not open".
    if (message.rfind("Error: ", 0) == 0) message.erase(0, 7);
    // The class is chosen by phrases in the message; a message with none of them becomes
    // FormatError.
    const bool missing = message.find("does not open") != std::string::npos ||
                         message.find("no such") != std::string::npos ||
                         message.find("No such file") != std::string::npos ||
                         message.find("is missing") != std::string::npos ||
                         message.find("holds no") != std::string::npos;
    PyErr_SetString(missing ? PyExc_FileNotFoundError : formatError.ptr(), message.c_str());
    // error_already_set carries the exception just set back through pybind11 to the interpreter.
    throw py::error_already_set();
}

// Standard output and error of the library, kept while a call runs (the engine and the loaders
// report on them) and given back to the caller.
class CapturedStreams {
public:
    // Members are initialised in declaration order, so the string streams exist before cout and
    // cerr are redirected into them, and the old buffers are kept for the destructor.
    CapturedStreams() : out_(std::cout.rdbuf(outText_.rdbuf())), err_(std::cerr.rdbuf(errText_.rdbuf())) {}
    // Restoring on destruction also covers a call that ends by an exception, such as one from
    // raiseFailure.
    ~CapturedStreams() {
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
    }
    std::string out() const { return outText_.str(); }
    std::string err() const { return errText_.str(); }

private:
    std::ostringstream outText_, errText_;
    std::streambuf* out_;
    std::streambuf* err_;
};

// The working directory, which learning leaves for its own, put back.
class WorkingDirectory {
public:
    WorkingDirectory() {
        char buffer[4096];
        // A path that does not fit the buffer leaves dir_ empty, and then nothing is restored.
        if (::getcwd(buffer, sizeof buffer)) dir_ = buffer;
    }
    ~WorkingDirectory() {
        if (!dir_.empty() && ::chdir(dir_.c_str()) != 0) {
        }
    }

private:
    std::string dir_;
};

// The interpreter's handlers of SIGINT and SIGTERM, put back after learning replaced them.
class SignalHandlers {
public:
    // Reads the current handlers without changing them (null new action). It also clears the
    // learner's signal state, so a signal left from an earlier call does not stop this one at
    // once.
    SignalHandlers() {
        ::sigaction(SIGINT, nullptr, &int_);
        ::sigaction(SIGTERM, nullptr, &term_);
        learn::resetSignals();
    }
    ~SignalHandlers() {
        ::sigaction(SIGINT, &int_, nullptr);
        ::sigaction(SIGTERM, &term_, nullptr);
        // Cleared again so that a signal received during this call does not carry into later ones.
        learn::resetSignals();
    }

private:
    struct sigaction int_ {}, term_ {};
};

// A monotonic clock, so the progress throttle is unaffected by changes of the wall clock.
double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// tessel_learn with the given switches. Returns (exit status, standard output, standard error);
// a bad switch raises ValueError with tessel_learn's message.
py::tuple learnRun(const std::vector<std::string>& args, const py::object& progress) {
    learn::Options options;
    // argv[0] is the program name, as from main. The pointers refer into args, which outlives the
    // parse.
    std::vector<const char*> argv{"tessel_learn"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    // Any status from parsing ends the call. 0 returns what parsing printed; anything else is a
    // bad switch.
    if (auto status = learn::parseCommandLine(static_cast<int>(argv.size()), argv.data(), options, out, err)) {
        if (*status == 0) return py::make_tuple(0, out.str(), std::string());
        std::string message = err.str();
        // The program prefix and the trailing help hint are cut, so "tessel_learn: error: X\nRun
        // 'tessel_learn --help'..." leaves "X".
        if (message.rfind("tessel_learn: error: ", 0) == 0) message.erase(0, 21);
        const std::size_t hint = message.find("\nRun 'tessel_learn --help'");
        if (hint != std::string::npos) message.erase(hint);
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw py::value_error(message);
    }
    options.quiet = true;
    // The callback runs at most ten times a second, and at every epoch's end; an exception it
    // raises stops the calls and is raised again when learning ends.
    double last = 0;
    py::object failure = py::none();
    if (!progress.is_none()) {
        // Captures last, failure and progress by reference; options holding the callback is local
        // too, so the callback cannot outlive them.
        options.onProgress = [&](long epoch, long done, long total) {
            if (!failure.is_none()) return;
            const double t = now();
            // A call with done == total (an epoch's end) always passes; others pass only 0.1 s
            // after the last one. For example, a call at t = 5.05 after one at 5.00 returns
            // without calling.
            if (done != total && t - last < 0.1) return;
            last = t;
            // The engine runs with the interpreter released, so the lock is taken back before
            // Python is called.
            py::gil_scoped_acquire gil;
            try {
                progress(epoch, done, total);
            } catch (py::error_already_set& e) {
                // Stored rather than let through the engine's frames. Learning goes on, and the
                // later calls return early.
                failure = e.value();
            }
        };
    }
    int status = 1;
    std::string stdoutText, stderrText;
    {
        // The guards are destroyed in reverse order: the streams are restored first, then the
        // handlers, then the directory. The captured text is read while they still stand.
        WorkingDirectory cwd;
        SignalHandlers signals;
        CapturedStreams streams;
        {
            // Released for the whole run so that other Python threads can go on. runCommand
            // changes the directory and installs its own signal handlers, and the guards above
            // undo both.
            py::gil_scoped_release release;
            status = learn::runCommand(options);
        }
        stdoutText = streams.out();
        stderrText = streams.err();
    }
    if (!failure.is_none()) {
        // Raises the callback's exception again, by its type and value, once the run and the
        // guards are done.
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(failure.ptr())), failure.ptr());
        throw py::error_already_set();
    }
    return py::make_tuple(status, stdoutText, stderrText);
}

// A corpus file turned into a project NAME.idx and NAME.grp in dir, as tessel does.
void corpusProject(const std::string& corpus, const std::string& dir, const std::string& name) {
    // Made absolute before the directory changes, since a relative path would otherwise be looked
    // up from dir.
    const std::string absolute = fs::absolute(corpus).string();
    WorkingDirectory cwd;
    CapturedStreams streams;
    // The preprocessor runs inside dir so that NAME.idx and NAME.grp land there; the guard returns
    // to the former directory on every exit.
    if (::chdir(dir.c_str()) != 0) raiseFailure("Error: " + dir + " does not open");
    try {
        HAL::PreprocessHAL hal;
        hal.run(absolute, name);
    } catch (const tessel::FatalError& e) {
        raiseFailure(e.what());
    }
}

// A hand-written grammar and lexicon converted into a project in dir, as tessel_cfg does.
void convertCfg(const std::string& grammarFile, const std::string& lexiconFile, const std::string& dir) {
    std::ostringstream warnings;
    std::ifstream lexiconIn(lexiconFile);
    // Both inputs are opened before any parsing, so a missing file raises FileNotFoundError before
    // anything is written.
    if (!lexiconIn) raiseFailure("Error: " + lexiconFile + " does not open");
    std::ifstream grammarIn(grammarFile);
    if (!grammarIn) raiseFailure("Error: " + grammarFile + " does not open");
    cfg::Lexicon lexicon;
    cfg::Grammar rules;
    cfg::GrammarConverter converter;
    try {
        cfg::readLexicon(lexiconIn, lexiconFile, lexicon, warnings);
        // Words are numbered and categories turned into rules before the grammar is read, and
        // labels are resolved once all rules are in.
        converter.numberWords(lexicon);
        converter.convertCategories(lexicon, rules);
        cfg::readGrammar(grammarIn, grammarFile, rules, warnings);
        converter.resolveLabels(rules, warnings);
        // Checked before any output file is opened, so a grammar that is too large writes nothing.
        if (converter.nextId > MAX_VERTICES)
            raiseFailure(grammarFile + ": the conversion needs more ids than a project's graph has vertices");
        // Fixed names in dir: g.idx, graph.dat and patterns.dat, the last in binary mode.
        std::ofstream index(dir + "/g.idx"), graph(dir + "/graph.dat"), patterns(dir + "/patterns.dat", std::ios::binary);
        tessel::NullBuffer nothing;
        // The tables' log goes to a stream whose buffer discards everything.
        std::ostream log(&nothing);
        cfg::writeIndexFile(index, converter);
        cfg::writeGraphFile(graph, converter);
        converter.tables.write(patterns, log);
        // The streams are checked once all three are written, so any failed write raises a single
        // error.
        if (!index || !graph || !patterns) raiseFailure("Error: cannot write the converted grammar in " + dir);
    } catch (const tessel::FatalError& e) {
        raiseFailure(e.what());
    }
}

// A loaded project seen as a grammar, with its location, its load warnings and a display name. The
// parser is built on the first call to accepts, parseTree or coverTree and then kept. It owns its
// parts through unique_ptr, so load hands the object back by move.
class PyGrammar {
public:
    static PyGrammar load(const std::string& path) {
        PyGrammar g;
        std::ostringstream warnings;
        try {
            // A failure in either locating or loading becomes FileNotFoundError or FormatError
            // according to its message.
            g.where_ = grammar::locateProject(path);
            g.loaded_ = grammar::loadGrammar(g.where_, warnings);
        } catch (const tessel::FatalError& e) {
            raiseFailure(e.what());
        }
        g.warnings_ = warnings.str();
        // The name starts as the path given, can be changed by setName, and is what evaluate
        // reports a grammar by.
        g.name_ = path;
        return g;
    }

    bool accepts(const std::vector<std::string>& words) { return parser().accepts(words); }

    // (label, children) with words as strings, or None.
    py::object parseTree(const std::vector<std::string>& words) {
        std::vector<grammar::EarleyParser::TreeNode> tree;
        int learner = 0;
        // parseTree sets learner to 0 for the grammar as a whole or to k for learner k's part,
        // whose names then label the tree.
        if (!parser().parseTree(words, tree, learner)) return py::none();
        const grammar::Grammar& g = learner > 0 ? loaded_->parts[static_cast<std::size_t>(learner - 1)] : loaded_->grammar;
        return py::make_tuple(treeObject(tree, g, words, g.name(tree[0].nonterminal)), learner);
    }

    // The fewest-units analysis of any sentence (GrammarParser::coverTree), its root labelled
    // PARTIAL.
    py::object coverTree(const std::vector<std::string>& words) {
        std::vector<grammar::EarleyParser::TreeNode> tree;
        // No result is tested here: every sentence gets a cover tree, so there is no None case.
        parser().coverTree(words, tree);
        return treeObject(tree, parser().coverGrammar(), words, "PARTIAL");
    }

    // A tree of the parser as nested (label, children) tuples, words as strings; the root takes
    // rootLabel.
    static py::object treeObject(const std::vector<grammar::EarleyParser::TreeNode>& tree, const grammar::Grammar& g,
                                 const std::vector<std::string>& words, const std::string& rootLabel) {
        // std::function lets the lambda call itself; it captures by reference and is used only
        // within this call.
        std::function<py::object(int)> node = [&](int index) -> py::object {
            const auto& n = tree[static_cast<std::size_t>(index)];
            py::list children;
            for (const int c : n.children) {
                // A negative child is a word: child c stands for words[-c - 1], so -1 is words[0]
                // and -3 is words[2].
                if (c < 0) children.append(py::str(words[static_cast<std::size_t>(-c - 1)]));
                else children.append(node(c));
            }
            // Only the root, index 0, takes rootLabel; every other node takes the grammar's name
            // of its nonterminal.
            return py::make_tuple(index == 0 ? rootLabel : g.name(n.nonterminal), children);
        };
        return node(0);
    }

    std::vector<std::string> generate(long n, std::uint64_t seed, int maxDepth) {
        if (n < 0) throw py::value_error("n must not be negative");
        std::vector<std::string> sentences;
        try {
            // Stream 0 of the seed is used, so the same seed, depth and grammar give the same
            // sentences.
            grammar::Generator generator(loaded_->grammar, grammar::streamSeed(seed, 0), maxDepth, name_);
            for (long i = 0; i < n; ++i) {
                std::string line;
                for (const std::string& w : generator.sentence()) line += (line.empty() ? "" : " ") + w;
                sentences.push_back(std::move(line));
            }
        } catch (const tessel::FatalError& e) {
            raiseFailure(e.what());
        }
        return sentences;
    }

    std::string cfg() const {
        std::ostringstream text;
        try {
            grammar::exportCfg(loaded_->grammar, text);
        } catch (const tessel::FatalError& e) {
            raiseFailure(e.what());
        }
        return text.str();
    }

    std::string dot(long pattern, int learner) const {
        std::ostringstream text;
        try {
            // project raises ValueError for an unacceptable learner before anything is exported.
            grammar::exportDot(project(learner), text, pattern);
        } catch (const tessel::FatalError& e) {
            raiseFailure(e.what());
        }
        return text.str();
    }

    std::string json() const {
        std::ostringstream text;
        // Several learners export as one JSON of all the projects; a single learner exports its
        // only project.
        if (loaded_->severalLearners()) grammar::exportJson(loaded_->projects, text);
        else grammar::exportJson(loaded_->projects.front(), text);
        return text.str();
    }

    // Every pattern of every learner: dicts of id, learner, text, significance, frequency and
    // children, in ascending id per learner.
    py::list patterns() const {
        py::list list;
        for (std::size_t k = 0; k < loaded_->projects.size(); ++k) {
            const grammar::Project& project = loaded_->projects[k];
            // Counted per learner over all its trails. A pattern absent from the trails gets
            // frequency 0.
            std::map<long, long> uses;  // how often each id stands in the trails
            for (const auto& trail : project.trails)
                for (const long v : trail) ++uses[v];
            for (const auto& [id, p] : project.store->byId) {
                if (!p) continue;
                py::dict d;
                d["id"] = id;
                // With several learners the numbers start at 1; a single project reports 0, as
                // dot's learner argument expects.
                d["learner"] = loaded_->severalLearners() ? static_cast<int>(k + 1) : 0;
                d["text"] = grammar::spellPattern(project, *p);
                d["significance"] = p->significance;
                const auto u = uses.find(id);
                d["frequency"] = u == uses.end() ? 0L : u->second;
                py::list children;
                // slot counts the zeros in order, and the k-th zero takes equClasses[k]. For
                // example, sequence [5, 0, 9, 0] uses classes 0 and 1. A missing class becomes
                // ("class", -1, []).
                std::size_t slot = 0;
                for (const long e : p->sequence) {
                    if (e == 0) {
                        const tessel::EquivalenceClass* c = slot < p->equClasses.size() ? p->equClasses[slot] : nullptr;
                        ++slot;
                        children.append(c ? classValue(project, *c) : py::make_tuple("class", -1L, py::list()));
                    } else {
                        children.append(element(project, e));
                    }
                }
                d["children"] = children;
                list.append(d);
            }
        }
        return list;
    }

    // 0 for a project of one learner, otherwise the number of parts.
    int learners() const { return loaded_->severalLearners() ? static_cast<int>(loaded_->parts.size()) : 0; }
    std::vector<std::string> learnerDirs() const {
        std::vector<std::string> dirs;
        for (const auto& l : where_.learners) dirs.push_back(l.name);
        return dirs;
    }
    const std::string& warnings() const { return warnings_; }
    const std::string& name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    const grammar::LoadedGrammar& loaded() const { return *loaded_; }
    long words() const {
        const auto& w = loaded_->projects.front().words;
        // The size of the first project's word table less one, or 0 when the table is empty.
        return w.empty() ? 0 : static_cast<long>(w.size()) - 1;
    }
    long trails() const {
        long n = 0;
        for (const auto& p : loaded_->projects) n += static_cast<long>(p.trails.size());
        return n;
    }
    long classes() const {
        long n = 0;
        for (const auto& p : loaded_->projects) n += static_cast<long>(p.store->classes.size());
        return n;
    }
    long patternCount() const {
        long n = 0;
        for (const auto& p : loaded_->projects) n += static_cast<long>(p.store->byId.size());
        return n;
    }

private:
    grammar::GrammarParser& parser() {
        if (!parser_) parser_ = std::make_unique<grammar::GrammarParser>(*loaded_);
        return *parser_;
    }
    const grammar::Project& project(int learner) const {
        // Accepts 1 to the number of projects, and 0 only for a single project. With 3 learners,
        // for example, 0 and 4 both raise ValueError.
        if (learner < 0 || learner > static_cast<int>(loaded_->projects.size()) ||
            (learner == 0 && loaded_->severalLearners()))
            throw py::value_error("learner must be 1 to " + std::to_string(loaded_->projects.size()) +
                                  (loaded_->severalLearners() ? "" : ", or 0 for a project of one learner"));
        return loaded_->projects[static_cast<std::size_t>(learner == 0 ? 0 : learner - 1)];
    }
    static py::object element(const grammar::Project& project, long id) {
        // Tried as a word first, then as a pattern, then as a class opened one level; an id that
        // is none of these becomes ("unknown", id).
        if (const std::string* w = project.word(id)) return py::make_tuple("word", *w);
        if (project.store->byId.count(id)) return py::make_tuple("pattern", id);
        const auto c = project.store->classes.find(id);
        if (c != project.store->classes.end() && c->second) return classValue(project, *c->second);
        return py::make_tuple("unknown", id);
    }
    static py::object classValue(const grammar::Project& project, const tessel::EquivalenceClass& c) {
        py::list members;
        for (const auto& m : c.content) {
            // A class inside a class is named, not opened: classes can name each other in cycles.
            if (const std::string* w = project.word(m.first)) members.append(py::make_tuple("word", *w));
            else if (project.store->byId.count(m.first)) members.append(py::make_tuple("pattern", m.first));
            else members.append(py::make_tuple("classref", m.first));
        }
        return py::make_tuple("class", c.id, members);
    }

    grammar::ProjectLocation where_;
    std::unique_ptr<grammar::LoadedGrammar> loaded_;
    std::unique_ptr<grammar::GrammarParser> parser_;
    std::string warnings_;
    std::string name_;
};

py::dict evaluateGrammars(const PyGrammar& target, const std::vector<const PyGrammar*>& learned, long n,
                          std::uint64_t seed, int maxDepth) {
    // Pointers and names are gathered in the same order. The pointers stay valid while the Grammar
    // objects passed in are alive.
    std::vector<const grammar::LoadedGrammar*> grammars;
    std::vector<std::string> names;
    for (const PyGrammar* g : learned) {
        grammars.push_back(&g->loaded());
        names.push_back(g->name());
    }
    grammar::EvalResult r;
    try {
        // The lock is released only for the evaluation. A FatalError thrown inside destroys the
        // release guard first, so the lock is held again before raiseFailure touches Python.
        py::gil_scoped_release release;
        r = grammar::evaluate(target.loaded(), target.name(), grammars, names, n, seed, maxDepth);
    } catch (const tessel::FatalError& e) {
        raiseFailure(e.what());
    }
    py::dict d;
    // recall, precision and f1 come from the result's own methods, and retries are given
    // separately for the target and the learned grammars.
    d["recall"] = r.recall();
    d["precision"] = r.precision();
    d["f1"] = r.f1();
    d["n"] = n;
    d["seed"] = seed;
    d["recalled"] = r.recalled;
    d["precise"] = r.precise;
    d["retries"] = py::dict(py::arg("target") = r.targetRetries, py::arg("learned") = r.learnedRetries);
    return d;
}

py::dict scoreBrackets(const std::vector<std::string>& gold, const std::vector<std::string>& test) {
    grammar::BracketResult r;
    try {
        r = grammar::scoreBrackets(gold, test, "gold", "test");
    } catch (const tessel::FatalError& e) {
        // Here a failure becomes ValueError rather than FormatError, after the same "Error: "
        // prefix is removed.
        std::string message = e.what();
        if (message.rfind("Error: ", 0) == 0) message.erase(0, 7);
        throw py::value_error(message);
    }
    auto figures = [](const grammar::BracketScore& s) {
        return py::dict(py::arg("precision") = s.precision(), py::arg("recall") = s.recall(), py::arg("f1") = s.f1());
    };
    // The top-level precision, recall and f1 are the test's scores; rightBranching holds the same
    // three for the baseline.
    py::dict d = figures(r.score);
    d["sentences"] = r.sentences;
    d["gold"] = r.score.gold;
    d["test"] = r.score.test;
    d["matched"] = r.score.matched;
    d["rightBranching"] = figures(r.baseline);
    return d;
}

}  // namespace

PYBIND11_MODULE(_tessel, m) {
    m.doc() = "tessel's C++ library; use the package tessel, not this module";
    // Created at load time with Exception as its base and kept in formatError, so that
    // raiseFailure can raise it.
    formatError = py::reinterpret_borrow<py::object>(PyErr_NewExceptionWithDoc(
        "tessel.FormatError", "A damaged or malformed file (the message names the file and, where there is one, the line).",
        PyExc_Exception, nullptr));
    m.attr("FormatError") = formatError;

    // progress defaults to None, which leaves options.onProgress unset.
    m.def("learn_run", &learnRun, py::arg("args"), py::arg("progress") = py::none());
    m.def("corpus_project", &corpusProject, py::arg("corpus"), py::arg("dir"), py::arg("name"));
    m.def("convert_cfg", &convertCfg, py::arg("grammar"), py::arg("lexicon"), py::arg("dir"));
    m.def("is_ensemble", [](const std::string& dir) { return tessel::isEnsembleDir(dir); });
    m.def("evaluate", &evaluateGrammars, py::arg("target"), py::arg("learned"), py::arg("n"), py::arg("seed"),
          py::arg("max_depth"));
    m.def("brackets", &scoreBrackets, py::arg("gold"), py::arg("test"));
    m.def("default_max_depth", [] { return grammar::Generator::kDefaultMaxDepth; });

    // load is the only way to make a Grammar from Python; no constructor is bound.
    py::class_<PyGrammar>(m, "Grammar")
        .def_static("load", &PyGrammar::load, py::arg("path"))
        .def("accepts", &PyGrammar::accepts, py::arg("words"))
        .def("parse_tree", &PyGrammar::parseTree, py::arg("words"))
        .def("cover_tree", &PyGrammar::coverTree, py::arg("words"))
        .def("generate", &PyGrammar::generate, py::arg("n"), py::arg("seed"), py::arg("max_depth"))
        .def("cfg", &PyGrammar::cfg)
        .def("dot", &PyGrammar::dot, py::arg("pattern"), py::arg("learner"))
        .def("json", &PyGrammar::json)
        .def("patterns", &PyGrammar::patterns)
        .def("learners", &PyGrammar::learners)
        .def("learner_dirs", &PyGrammar::learnerDirs)
        .def("warnings", &PyGrammar::warnings)
        .def("name", &PyGrammar::name)
        .def("set_name", &PyGrammar::setName)
        .def("words", &PyGrammar::words)
        .def("trails", &PyGrammar::trails)
        .def("classes", &PyGrammar::classes)
        .def("pattern_count", &PyGrammar::patternCount);
}
