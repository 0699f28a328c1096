/*
 * Finds and checks the input project files before anything is written, returning absolute,
 * lexically normalised paths. With no --project, the index and graph files must be named and the
 * patterns file is optional. With --project DIR, the directory must hold exactly one *.idx file,
 * the graph is graph.dat or the NAME.grp beside the index, and patterns.dat is taken only if
 * present. Every failure throws RunError naming the file or directory.
 */
#include "Inputs.h"

#include "OutputDir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace learn {

namespace {

// lexically_normal folds "." and ".." textually, without resolving links, so the same file can
// still appear under two different strings.
std::string absolute(const std::string& name) { return fs::absolute(fs::path(name)).lexically_normal().string(); }

// The file must be a readable regular file (or what a regular file stands for, a link to one).
std::string readable(const std::string& what, const std::string& name) {
    struct stat st;
    // stat follows links, so a link to a regular file passes as that file.
    if (::stat(name.c_str(), &st) != 0)
        throw RunError("cannot read the " + what + " " + name + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw RunError("the " + what + " " + name + " is a directory, not a file");
    // stat only shows that the name exists; opening the stream also checks that this process may
    // read it.
    std::ifstream in(name, std::ios::binary);
    if (!in) throw RunError("cannot read the " + what + " " + name + ": " + std::strerror(errno));
    return absolute(name);
}

bool exists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0;
}

}  // namespace

InputFiles findInputs(const Options& o) {
    InputFiles files;
    if (o.projectDir.empty()) {
        files.index = readable("index file", o.indexFile);
        files.graph = readable("graph file", o.graphFile);
        if (!o.patternsFile.empty()) files.patterns = readable("patterns file", o.patternsFile);
        return files;
    }

    const std::string dir = o.projectDir;
    std::error_code error;
    // The error_code overloads keep the filesystem calls from throwing. A missing directory is
    // reported through strerror(ENOENT), anything else as not a directory.
    if (!fs::is_directory(dir, error))
        throw RunError("--project " + dir + ": " + (exists(dir) ? "not a directory" : std::strerror(ENOENT)));
    std::vector<std::string> indexes;
    // The loop stops at the first listing error, which is reported below.
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".idx" && !it->is_directory()) indexes.push_back(it->path().filename().string());
    if (error) throw RunError("--project " + dir + ": cannot list the directory: " + error.message());
    // Sorting keeps the file list in the too-many-indexes message in a fixed order.
    std::sort(indexes.begin(), indexes.end());
    if (indexes.empty()) throw RunError("--project " + dir + ": the directory holds no index file (*.idx)");
    if (indexes.size() > 1) {
        std::string names;
        for (const auto& n : indexes) names += (names.empty() ? "" : ", ") + n;
        throw RunError("--project " + dir + ": the directory holds " + std::to_string(indexes.size()) +
                       " index files (" + names + "); name one with --index and --graph");
    }
    const fs::path base = fs::path(dir);
    files.index = readable("index file", (base / indexes.front()).string());
    // graph.dat, else the graph file that tessel wrote beside the index (NAME.grp).
    const std::string graphDat = (base / "graph.dat").string();
    const std::string grp = (base / fs::path(indexes.front()).stem()).string() + ".grp";
    // graph.dat wins whenever it exists. When neither file exists, graph.dat is the one checked,
    // so the error names graph.dat. Example: index corpus.idx gives corpus.grp as the fallback.
    if (exists(graphDat) || !exists(grp))
        files.graph = readable("graph file", graphDat);
    else
        files.graph = readable("graph file", grp);
    const std::string patterns = (base / "patterns.dat").string();
    if (exists(patterns)) files.patterns = readable("patterns file", patterns);
    return files;
}

}  // namespace learn
