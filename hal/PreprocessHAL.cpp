#include "PreprocessHAL.h"

#include "util/FatalError.h"
#include "util/OutputFile.h"
#include "util/TokenReader.h"

#include <cerrno>
#include <iostream>

using tessel::FatalError;

namespace HAL {

namespace {

// Opens a corpus; a failure gives the caller's message, a directory a message of its own.
void openCorpus(tessel::TokenReader& reader, const char* failureMessage) {
    if (reader.open()) return;
    if (errno == EISDIR) throw FatalError("Error: " + reader.path() + " is a directory, not a corpus file");
    throw FatalError(failureMessage);
}

void refuseOverwritingCorpus(const std::string& output, const std::string& corpus) {
    if (tessel::sameFile(output, corpus))
        throw FatalError("Error: " + output + " is the corpus itself; choose another project name");
}

}  // namespace

void PreprocessHAL::run(const std::string& corpusFile, const std::string& project) {
    std::cout << "Number of tokens: " << std::flush;
    long tokens = countWords(corpusFile);
    std::cout << tokens << std::endl;

    const std::string indexFile = project + ".idx";
    std::cout << "Create an index file: " << indexFile << std::endl;
    refuseOverwritingCorpus(indexFile, corpusFile);
    createWord2IdTables(indexFile);

    const std::string graphFile = project + ".grp";
    std::cout << "Create a graph file: " << graphFile << std::endl;
    refuseOverwritingCorpus(graphFile, corpusFile);
    createCooccurrenceMatrix(graphFile, corpusFile, false);
}

void PreprocessHAL::incrimental(const std::string& project, const std::string& corpusFile,
                                const std::string& baseIndexFile) {
    (void)project;
    (void)corpusFile;
    (void)baseIndexFile;
    throw FatalError("Error: incremental mode (-p) is not available yet");
}

long PreprocessHAL::countWords(const std::string& corpusFile) {
    tessel::TokenReader reader(corpusFile);
    openCorpus(reader, "Error: input file does not open");
    long count = 0;
    std::string_view token;
    while (reader.next(token)) {
        wordCounts.add(token);
        ++count;
    }
    return count;
}

void PreprocessHAL::createWord2IdTables(const std::string& indexFile) {
    tessel::OutputFile out(indexFile);
    if (!out.open()) throw FatalError("Error: index file cannot be not opened", FatalError::Stream::Out);

    // The ids are the ranks of the words in byte order, so the counting table becomes the id table.
    wordIds = std::move(wordCounts);
    wordCounts.clear();
    std::vector<WordTable::Entry*> order = wordIds.sortedEntries();
    idWords.assign(order.size() + 1, nullptr);

    out.write("<EOL> 0\n");
    long id = 1;
    for (WordTable::Entry* entry : order) {
        entry->id = id;
        idWords[static_cast<std::size_t>(id)] = &entry->word;
        out.write(entry->word);
        out.put(' ');
        out.writeInt(id);
        out.put('\n');
        ++id;
    }
    out.commit();
}

void PreprocessHAL::createCooccurrenceMatrix(const std::string& graphFile, const std::string& corpusFile,
                                             bool incremental) {
    tessel::OutputFile out(graphFile);
    if (!out.open()) throw FatalError("Error: graph file cannot be opened");
    tessel::TokenReader reader(corpusFile);
    openCorpus(reader, "Error: input file cannot be not opened");

    out.write("n ");
    out.writeInt(static_cast<long long>(wordIds.size()));
    out.write("\nm ");
    out.writeInt(number_of_edges);
    out.write("\ns 1\nt 1\n");

    auto writeEdge = [&out](long source, long target, long long edgeId) {
        out.write("a ");
        out.writeInt(source);
        out.put('\t');
        out.writeInt(target);
        out.put('\t');
        out.writeInt(edgeId);
        out.put('\n');
    };
    // Trail numbers and edge ids outgrow 32 bits on large corpora.
    long long trail = 1;
    long position = 0;
    auto endTrail = [&]() {
        ++trail;
        position = 0;
        if (trail % 1000 == 0) std::cout << trail << '\n';
    };
    constexpr long kLastPosition = MAX_SEQUENCE_LENGTH1 - 2;

    long previous = -1;  // no previous token: the first token forms no pair
    std::string_view token;
    while (reader.next(token)) {
        const long a = previous;
        const long b = incremental ? inc_word2Id(token) : word2Id(token);
        previous = b;
        if (a < 0) continue;
        if (b == -2) {
            writeEdge(a, 0, trail * 1000 + position);
            endTrail();
        } else if (position == kLastPosition) {
            writeEdge(a, 0, trail * 1000 + position);
            std::cout << "Path " << trail << "Exceed maximum allowed length" << '\n';
            while (reader.next(token))
                if (isSentenceMarker(token)) break;
            previous = -2;
            endTrail();
        } else if (b >= 0) {
            writeEdge(a, b, trail * 1000 + position);
            ++position;
        }
    }
    out.commit();
    std::cout << std::flush;
}

long PreprocessHAL::word2Id(std::string_view word) const {
    if (isSentenceMarker(word)) return -2;
    const WordTable::Entry* entry = wordIds.find(word);
    return entry ? entry->id : -1;
}

long PreprocessHAL::inc_word2Id(std::string_view word) const {
    if (isSentenceMarker(word)) return -2;
    auto it = incWordIds.find(std::string(word));
    return it == incWordIds.end() ? -1 : it->second;
}

const std::string_view* PreprocessHAL::id2Word(long id) const {
    if (id < 0 || static_cast<std::size_t>(id) >= idWords.size()) {
        std::cout << "Error: false id" << std::flush;
        return nullptr;
    }
    return idWords[static_cast<std::size_t>(id)];
}

const char* PreprocessHAL::zeros(long position) {
    if (position < 10) return "00";
    if (position < 100) return "0";
    return "";
}

}  // namespace HAL
