#include "graph/RepDataStruct.h"

#include "util/FatalError.h"
#include "util/OutputFile.h"
#include "util/TokenReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using tessel::FatalError;
using tessel::parseInteger;

namespace {

std::string quoted(std::string_view token) {
    constexpr std::size_t kShown = 40;
    std::string text(token.substr(0, kShown));
    if (token.size() > kShown) text += "...";
    return "'" + text + "'";
}

// Ends the progress line on standard output before a failure is reported.
[[noreturn]] void failLoad(const std::string& message) {
    std::cout << std::endl;
    throw FatalError(message);
}

// Line ends in a regular file, counted at memory speed; -1 for anything else.
long countLines(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    long lines = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        std::vector<char> buffer(1 << 20);
        lines = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                lines = -1;
                break;
            }
            if (n == 0) break;
            const char* p = buffer.data();
            const char* end = p + n;
            while ((p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p))))) {
                ++lines;
                ++p;
            }
        }
    }
    ::close(fd);
    return lines;
}

std::string where(const tessel::TokenReader& in, std::uint64_t line) {
    return "Error: " + in.path() + ":" + std::to_string(line) + ": ";
}

}  // namespace

RepDataStruct::RepDataStruct(std::string pathPrefix, std::string name)
    : graph(MAX_VERTICES), vertexTable(MAX_VERTICES, nullptr), path(std::move(pathPrefix)),
      projectName(std::move(name)) {
    numberVertices();
}

void RepDataStruct::numberVertices() {
    int id = 0;
    for (auto [v, end] = boost::vertices(graph); v != end; ++v, ++id) {
        boost::put(boost::vertex_index, graph, *v, id);
        vertexTable[static_cast<std::size_t>(id)] = *v;
    }
}

struct RepDataStruct::LoadBatch {
    static constexpr std::size_t kSize = 1 << 16;
    struct Edge {
        int source;
        int target;
        long id;
    };
    // Sized as the batch grows, so that a small file does not pay for a full batch.
    std::vector<Edge> edges;
    std::vector<std::uint32_t> order;    // batch positions grouped by source vertex
    std::vector<OutEdgeIter> added;      // the edge made for each batch position
    std::vector<std::uint32_t> firstOfSource;
    int highestSource = 0;               // of the edges in the batch
};

bool RepDataStruct::deserialize(const std::string& indexFile) {
    loadGraph("graph.dat");
    loadIndex(indexFile);
    indexTrails();
    return true;
}

bool RepDataStruct::loadGraph(const std::string& file) {
    tessel::TokenReader in(file);
    if (!in.open()) throw FatalError("Error: The graph file " + file + " cannot be opened", FatalError::Stream::Out);

    // Edges are about to be added: nothing cached of the out-edges holds any more.
    outEdgeCache.clear();
    outEdgeIdCache_.clear();
    idChanges_.clear();
    ++generation_;
    newEdgeIndexEpoch();

    // The index is prepared while reading only when it can cover every edge of the graph.
    const long edgesBefore = numEdges();
    loadedIndexValid_ = loadedIndexValid_ || edgesBefore == 0;
    // However loading ends, even by a failure, the edge count it leaves is the count before
    // plus the edges it added: indexing can then take over what was prepared without walking
    // the whole graph.
    long added = 0;
    struct EdgeCountOnExit {
        long& count;
        long before;
        const long& added;
        ~EdgeCountOnExit() { count = before + added; }
    } edgeCountOnExit{loadedEdgeCount_, edgesBefore, added};
    if (loadedIndexValid_) {
        // Sized for every line (the loops all share id 0), the index never grows, and so never
        // holds two tables at once, while loading.
        const long lines = countLines(file);
        if (lines >= 0) loadedIndex_.reserve(loadedIndex_.size() + static_cast<std::size_t>(lines) + 1);
    }

    std::cout << "Load graph: " << file << " " << std::flush;

    std::string_view token;
    for (const char* key : {"n", "m", "s", "t"}) {
        long long value = 0;
        if (!in.next(token)) failLoad(where(in, in.line()) + "the header ends early; expected a line '" + key + " <count>'");
        // The values are not used; they only have to be numbers.
        if (!in.next(token) || !parseInteger(token, value))
            failLoad(where(in, in.line()) + "expected an integer after '" + key + "' in the header, found " + quoted(token));
    }

    LoadBatch batch;
    // Edges of the lines before a failing one are added; none of the failing line.
    auto fail = [&](const std::string& message) {
        added += addEdgeBatch(batch);
        failLoad(message);
    };
    long counter = 0;
    while (in.next(token)) {
        const std::uint64_t line = in.line();
        long long fields[3];
        for (long long& field : fields) {
            if (!in.next(token)) fail(where(in, line) + "the last edge line is incomplete; expected three integers after 'a'");
            if (!parseInteger(token, field))
                fail(where(in, in.line()) + "expected three integers (source, target, edge id) after 'a', found " + quoted(token));
        }
        const long long source = fields[0], target = fields[1];
        printProgress(counter);
        ++counter;
        if (source >= MAX_VERTICES) {
            added += addEdgeBatch(batch);
            std::cout << std::endl;
            throw FatalError("Number of vertices exceed maximum allocation: MAX_VERTICES=" + std::to_string(MAX_VERTICES));
        }
        if (source < 0 || target < 0 || target >= MAX_VERTICES)
            fail(where(in, line) + "vertex id " + std::to_string(source < 0 ? source : target) + " is outside 0 to " +
                 std::to_string(MAX_VERTICES - 1));

        batch.edges.push_back({static_cast<int>(source), static_cast<int>(target), static_cast<long>(fields[2])});
        batch.highestSource = std::max(batch.highestSource, static_cast<int>(source));
        if (batch.edges.size() == LoadBatch::kSize) added += addEdgeBatch(batch);
        if (target == 0) ++numTrails;
        if (source > uniqueId) uniqueId = static_cast<int>(source);
        if (target > highestTargetRead_) highestTargetRead_ = static_cast<int>(target);
    }
    added += addEdgeBatch(batch);
    uniqueIdAfterLoad_ = std::max(uniqueIdAfterLoad_, uniqueId);

    for (int i = 4; i < uniqueId; ++i) {
        const Vertex v = vertexTable[static_cast<std::size_t>(i)];
        boost::add_edge(v, v, 0L, graph);
        ++added;
        if (loadedIndexValid_) indexLoadedEdge(0, lastOutEdge(v), i);
    }
    std::cout << std::endl;
    return true;
}

long RepDataStruct::addEdgeBatch(LoadBatch& batch) {
    const std::size_t n = batch.edges.size();
    if (n == 0) return 0;
    batch.order.resize(n);
    batch.added.resize(n);
    // A stable counting sort of the batch by source vertex.
    batch.firstOfSource.assign(static_cast<std::size_t>(batch.highestSource) + 2, 0u);
    for (const auto& edge : batch.edges) ++batch.firstOfSource[static_cast<std::size_t>(edge.source) + 1];
    for (std::size_t v = 1; v < batch.firstOfSource.size(); ++v) batch.firstOfSource[v] += batch.firstOfSource[v - 1];
    for (std::size_t i = 0; i < n; ++i)
        batch.order[batch.firstOfSource[static_cast<std::size_t>(batch.edges[i].source)]++] = static_cast<std::uint32_t>(i);

    // The batch is read in vertex order, out of its own order: fetch ahead what is needed soon.
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = 0; k < n; ++k) {
        if (k + kAhead < n) __builtin_prefetch(&batch.edges[batch.order[k + kAhead]]);
        if (k + kAhead / 2 < n)
            __builtin_prefetch(&vertexTable[static_cast<std::size_t>(batch.edges[batch.order[k + kAhead / 2]].target)]);
        const std::uint32_t i = batch.order[k];
        const auto& edge = batch.edges[i];
        const Vertex from = vertexTable[static_cast<std::size_t>(edge.source)];
        boost::add_edge(from, vertexTable[static_cast<std::size_t>(edge.target)], edge.id, graph);
        batch.added[i] = lastOutEdge(from);
    }
    // Entered in file order, a trail's edges fill neighbouring slots one after another.
    if (loadedIndexValid_)
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kAhead < n) loadedIndex_.prefetch(batch.edges[i + kAhead].id);
            indexLoadedEdge(batch.edges[i].id, batch.added[i], batch.edges[i].source);
        }
    batch.edges.clear();
    batch.highestSource = 0;
    return static_cast<long>(n);
}

// (std::prev would take the out-edge iterator for a forward-only one and never stop.)
RepDataStruct::OutEdgeIter RepDataStruct::lastOutEdge(Vertex v) const {
    OutEdgeIter last = boost::out_edges(v, graph).second;
    return --last;
}

void RepDataStruct::indexLoadedEdge(long id, const OutEdgeIter& e, int source) {
    if (loadedIndex_.insert(id, e)) return;
    // indexTrails walks vertices in id order: the edge of a smaller vertex wins, and within one
    // vertex the earlier edge.
    OutEdgeIter* present = loadedIndex_.find(id);
    if (getEdgeSourceVertexId(*present) > source) *present = e;
}

void RepDataStruct::loadIndex(const std::string& file) {
    tessel::TokenReader in(file);
    if (!in.open()) throw FatalError("Error: The index file " + file + " cannot be opened", FatalError::Stream::Out);
    std::cout << "Load Index: " << file << " " << std::flush;

    std::string_view token;
    long counter = 0;
    while (in.next(token)) {
        const std::uint64_t line = in.line();
        std::string word(token);
        long long id = 0;
        if (!in.next(token)) failLoad(where(in, line) + "the last line has no id after " + quoted(word));
        if (!parseInteger(token, id)) failLoad(where(in, in.line()) + "expected an id after the word, found " + quoted(token));
        printProgress(counter);
        ++counter;
        totalLetters += static_cast<long>(word.size());
        wordToId.emplace(word, static_cast<long>(id));
        idToWord.push_back(std::move(word));
    }
    std::cout << std::endl;
}

void RepDataStruct::indexTrails() {
    newEdgeIndexEpoch();
    const long edges = numEdges();
    if (loadedIndexValid_ && edges == loadedEdgeCount_) {
        edgeIndex = std::move(loadedIndex_);
    } else {
        edgeIndex.clear();
        edgeIndex.reserve(static_cast<std::size_t>(edges));
        for (int id = 0; id < MAX_VERTICES; ++id) {
            auto [e, end] = boost::out_edges(vertexTable[static_cast<std::size_t>(id)], graph);
            for (; e != end; ++e) edgeIndex.insert(getEdgeId(e), e);
        }
    }
    loadedIndex_.clear();
    loadedIndexValid_ = false;
}

void RepDataStruct::serializeHeader(std::ostream& out) const {
    out << "n " << MAX_VERTICES << "\n"
        << "m " << numEdges() << "\n"
        << "s 1\n"
        << "t 0\n";
}

bool RepDataStruct::serialize(const std::string& name) {
    const std::string file = path + name + "graph.dat";
    tessel::OutputFile out(file);
    if (!out.open()) {
        std::cerr << "Error: the graph file " << file << " cannot be created: " << std::strerror(errno) << std::endl;
        return false;
    }
    try {
        std::ostringstream header;
        serializeHeader(header);
        out.write(header.str());
        for (int id = 0; id < MAX_VERTICES; ++id) {
            auto [e, end] = boost::out_edges(vertexTable[static_cast<std::size_t>(id)], graph);
            for (; e != end; ++e) {
                out.write("a ");
                out.writeInt(id);
                out.put(' ');
                out.writeInt(getEdgeTargetVertexId(e));
                out.put(' ');
                out.writeInt(getEdgeId(e));
                out.put('\n');
            }
        }
        out.commit();
    } catch (const FatalError& error) {
        std::cerr << error.what() << std::endl;
        return false;
    }
    return true;
}

std::string RepDataStruct::id2word(long id) const {
    if (id < 0 || id >= static_cast<long>(idToWord.size())) return std::string();
    return idToWord[static_cast<std::size_t>(id)];
}

long RepDataStruct::word2id(const std::string& word) const {
    auto it = wordToId.find(word);
    return it == wordToId.end() ? -1 : it->second;
}

void RepDataStruct::addWord(const std::string& word) {
    wordToId.emplace(word, static_cast<long>(idToWord.size()));
    idToWord.push_back(word);
}

long RepDataStruct::numEdges() const {
    long total = 0;
    // Every vertex is in the table; a vector is walked much faster than the graph's vertex list.
    for (const Vertex v : vertexTable) total += static_cast<long>(boost::out_degree(v, graph));
    return total;
}

void RepDataStruct::printProgress(long n) const { printProgress(n, LOAD_MAIN_STEP, LOAD_MINOR_STEP); }

// The first case always tests against LOAD_MAIN_STEP; only the printed quotient uses mainStep.
void RepDataStruct::printProgress(long n, long mainStep, long minorStep) const {
    if (n > 0 && n % LOAD_MAIN_STEP == 0 && mainStep != 0)
        std::cout << n / mainStep << std::flush;
    else if (minorStep != 0 && n % minorStep == 0)
        std::cout << "." << std::flush;
}
