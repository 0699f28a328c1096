/*
 * Turns a path given on the command line into the index, graph and patterns files of a project,
 * throwing FatalError with a message that names what is missing. locateProject branches on what
 * the path is. A regular file goes to locateFiles, an ensemble directory is resolved once per
 * learner, and any other directory must hold exactly one *.idx, with graph.dat and a patterns file
 * beside it. When outpatterns.dat is present, several index files are narrowed to the one whose
 * entries extend all the others, which reads each index file in full.
 */
#include "ProjectLocation.h"

#include "ensemble/EnsembleDir.h"
#include "util/FatalError.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace grammar {

namespace {

// The error_code overload turns a missing or unreadable path into false instead of throwing.
bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// "data/x.idx" gives "data/graph.dat"; a bare "x.idx" has an empty parent, so the result is
// "graph.dat", relative to the working directory.
std::string beside(const std::string& file, const std::string& name) {
    const fs::path dir = fs::path(file).parent_path();
    return (dir.empty() ? fs::path(name) : dir / name).string();
}

[[noreturn]] void fail(const std::string& message) { throw tessel::FatalError("Error: " + message); }

// The entries of an index file as (word, id) token pairs; blanks and tabs separate alike.
std::vector<std::pair<std::string, std::string>> indexEntries(const std::string& file) {
    std::ifstream in(file);
    if (!in) fail(file + " does not open");
    std::vector<std::pair<std::string, std::string>> entries;
    // Reading stops at the first word that has no id after it, so a trailing lone word is dropped.
    for (std::string word, id; in >> word >> id;) entries.emplace_back(word, id);
    return entries;
}

// tessel -p leaves the base index beside the index it extended from it; the one whose entries
// begin with those of every other is the extended one. Empty when there is no such index.
std::string extendingIndex(const std::vector<std::string>& indexes) {
    std::vector<std::vector<std::pair<std::string, std::string>>> entries;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        entries.push_back(indexEntries(indexes[i]));
        // Ties keep the first: with sizes 3, 5, 5 the longest is index 1.
        if (entries[i].size() > entries[longest].size()) longest = i;
    }
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        if (i == longest) continue;
        // (Equal indexes serve alike: a corpus without new words extends the base by nothing.)
        if (!std::equal(entries[i].begin(), entries[i].end(), entries[longest].begin())) return "";
    }
    return indexes[longest];
}

}  // namespace

ProjectLocation locateProject(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec || !fs::exists(status)) fail(path + ": no such project directory or index file");
    if (fs::is_regular_file(status)) return locateFiles(path, "", "");
    if (!fs::is_directory(status)) fail(path + " is neither a project directory nor an index file");
    if (tessel::isEnsembleDir(path)) {
        ProjectLocation where;
        where.name = path;
        // Each learner directory goes through this same function, with the same failures. The
        // ensemble's own three files stay empty.
        for (const std::string& dir : tessel::ensembleLearners(path)) where.learners.push_back(locateProject(dir));
        return where;
    }

    std::vector<std::string> indexes;
    // The loop stops at the first listing error, which is reported just below.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".idx" && isFile(it->path())) indexes.push_back(it->path().string());
    if (ec) fail("cannot list " + path + ": " + ec.message());
    // Sorting fixes the order of the list and of the error message, since directory order is
    // unspecified.
    std::sort(indexes.begin(), indexes.end());
    if (indexes.empty()) fail(path + " holds no index file (*.idx); name one with --index");
    const fs::path renumbered = fs::path(path) / "outpatterns.dat";
    // The extending index is sought only beside outpatterns.dat; without that file, several index
    // files always fail.
    if (indexes.size() > 1 && isFile(renumbered)) {
        const std::string extended = extendingIndex(indexes);
        // When no index extends all the others, the list stays whole and the check below fails.
        if (!extended.empty()) indexes = {extended};
    }
    if (indexes.size() > 1) {
        std::string names;
        for (const auto& i : indexes) names += (names.empty() ? "" : ", ") + fs::path(i).filename().string();
        fail(path + " holds several index files (" + names + "); name one with --index");
    }

    ProjectLocation where;
    where.name = path;
    where.index = indexes.front();
    where.graph = (fs::path(path) / "graph.dat").string();
    if (!isFile(where.graph)) {
        // A corpus project of tessel has NAME.grp instead; say how to read it.
        fs::path corpusGraph = fs::path(where.index).replace_extension(".grp");
        if (isFile(corpusGraph))
            fail(path + " holds no graph.dat; for the corpus project there, name its files: --index " + where.index +
                 " --graph " + corpusGraph.string());
        fail(path + " holds no graph.dat");
    }
    const fs::path stored = fs::path(path) / "patterns.dat";
    // The renumbered store wins over patterns.dat when both exist.
    if (isFile(renumbered)) where.patterns = renumbered.string();
    else if (isFile(stored)) where.patterns = stored.string();
    else fail(path + " holds no patterns.dat");
    return where;
}

ProjectLocation locateFiles(const std::string& index, const std::string& graph, const std::string& patterns) {
    ProjectLocation where;
    where.name = index;
    where.index = index;
    if (!isFile(index)) fail(index + ": no such index file");
    where.graph = graph.empty() ? beside(index, "graph.dat") : graph;
    if (!isFile(where.graph)) fail(where.graph + ": no such graph file");
    if (!patterns.empty()) {
        where.patterns = patterns;
        if (!isFile(patterns)) fail(patterns + ": no such patterns file");
    } else if (isFile(beside(index, "patterns.dat"))) {
        where.patterns = beside(index, "patterns.dat");
    }
    return where;
}

}  // namespace grammar
