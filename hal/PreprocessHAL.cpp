#include "PreprocessHAL.h"

#include "patterns/PatternAcquisition.h"
#include "util/FatalError.h"
#include "util/OutputFile.h"
#include "util/ReplacementFile.h"
#include "util/TokenReader.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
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

// Tokens are looked up in batches, so that the table's memory is fetched for many at once.
constexpr std::size_t kTokenBatch = 256;
// The batch lookups read whole blocks after a token, within the reader's padding.
static_assert(tessel::TokenReader::kPadding >= WordTable::kReadSlack);
// The corpus is read and the graph written through buffers of this size: small enough that they
// leave most of a core's cache to the word table (run mode takes about 8% less user time on a
// 100 MB corpus than with 1 MiB buffers), large enough that the system calls cost little.
constexpr std::size_t kIoBuffer = std::size_t{256} << 10;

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
    const std::string indexFile = project + ".idx";
    const std::string graphFile = "graph.dat";
    // The new index is written before the base is read, and the graph after the corpus.
    if (tessel::sameFile(indexFile, baseIndexFile))
        throw FatalError("Error: " + indexFile + " is the base index itself; choose another project name");
    if (tessel::sameFile(graphFile, baseIndexFile))
        throw FatalError("Error: " + graphFile + " is the base index itself; the new graph would replace it");
    refuseOverwritingCorpus(indexFile, corpusFile);
    refuseOverwritingCorpus(graphFile, corpusFile);

    tessel::TokenReader corpus(corpusFile, kIoBuffer);
    openCorpus(corpus, ("Error: " + corpusFile + " does not open").c_str());
    tessel::TokenReader base(baseIndexFile);
    if (!base.open()) throw FatalError("Error: base file does not open");
    tessel::OutputFile out(indexFile);
    if (!out.open()) throw FatalError("Error: index file cannot be created");

    // Every word is entered in incWordIds and, for fast lookups per token, in incLookup_.
    auto enter = [&](std::string_view word, long id) {
        incWords.emplace_back(word);
        if (!incWordIds.emplace(incWords.back(), static_cast<int>(id)).second) return;
        incLookup_.add(word);
        incLookup_.setIdOf(word, id);
    };
    auto writeEntry = [&](std::string_view word, long long id) {
        out.write(word);
        out.put('\t');
        out.writeInt(id);
        out.put('\n');
    };

    std::cout << "Read index " << baseIndexFile << std::endl;
    long baseEntries = 0;
    std::string_view word;
    while (base.next(word)) {
        const std::uint64_t line = base.line();
        const std::string text(word);  // the reader's buffer moves on with the next token
        std::string_view idText;
        long long id = 0;
        if (!base.next(idText))
            throw FatalError("Error: " + baseIndexFile + ":" + std::to_string(line) + ": the entry of '" +
                             text + "' has no id");
        if (!tessel::parseInteger(idText, id) || id < INT32_MIN || id > INT32_MAX)
            throw FatalError("Error: " + baseIndexFile + ":" + std::to_string(base.line()) + ": expected an id after '" +
                             text + "', found '" + std::string(idText) + "'");
        enter(text, static_cast<long>(incWords.size()));
        writeEntry(text, id);
        ++baseEntries;
    }
    std::cout << "Stored index " << baseIndexFile << " SIZE " << baseEntries << std::endl;

    std::cout << "Read corpus " << corpusFile << std::endl;
    std::cout << "The new index " << indexFile << std::endl;
    long newEntries = 0;
    std::string_view batch[kTokenBatch];
    const WordTable::Entry* found[kTokenBatch];
    while (std::size_t n = corpus.nextBatch(batch, kTokenBatch)) {
        incLookup_.findAll(batch, n, found);
        for (std::size_t t = 0; t < n; ++t) {
            // A word new to this batch was entered after the batch was looked up.
            if (found[t] || incLookup_.find(batch[t])) continue;
            const long id = static_cast<long>(incWords.size());
            enter(batch[t], id);
            writeEntry(batch[t], id);
            ++newEntries;
        }
    }
    out.commit();
    std::cout << "Found " << newEntries << " new lexicon entries" << std::endl;

    std::cout << "Create graph file " << graphFile << std::endl;
    createCooccurrenceMatrix(graphFile, corpusFile, true);

    std::cout << "Read patterns" << std::endl;
    PatternAcquisition extended(indexFile, "", "out");
    extended.serialize(static_cast<int>(baseEntries), static_cast<int>(newEntries), "out", false);
}

long PreprocessHAL::countWords(const std::string& corpusFile) {
    tessel::TokenReader reader(corpusFile, kIoBuffer);
    openCorpus(reader, "Error: input file does not open");
    long count = 0;
    std::string_view batch[kTokenBatch];
    while (std::size_t n = reader.nextBatch(batch, kTokenBatch)) {
        wordCounts.addAll(batch, n);
        count += static_cast<long>(n);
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
        WordTable::setId(*entry, id);
        idWords[static_cast<std::size_t>(id)] = &entry->word;
        out.write(entry->word);
        out.put(' ');
        out.writeInt(id);
        out.put('\n');
        ++id;
    }
    out.commit();
}

namespace {

// A token's id together with its decimal text, so that edge lines are assembled by copying.
// The text lives in the word table's entry, or in the token's own buffer for ids found elsewhere.
struct TokenId {
    long id = -1;
    const char* text = nullptr;
    std::size_t length = 0;
    char own[24] = {};

    void set(long value) {
        id = value;
        length = static_cast<std::size_t>(std::to_chars(own, own + sizeof own, value).ptr - own);
        text = own;
    }
    void set(const WordTable::Entry& entry) {
        id = entry.id;
        text = entry.idText;
        length = entry.idLength;
    }
};

// Writes the edge lines "a source<TAB>target<TAB>edge id": the edge id is the trail number
// followed by the position in three digits, i.e. trail * 1000 + position.
class EdgeLineWriter {
    // A position in three digits and the line's end, for every position a trail can have.
    static constexpr std::size_t kPositions = PreprocessHAL::MAX_SEQUENCE_LENGTH1;
    static inline const std::array<std::array<char, 4>, kPositions> kPositionText = [] {
        std::array<std::array<char, 4>, kPositions> text{};
        for (std::size_t position = 0; position < kPositions; ++position)
            text[position] = {static_cast<char>('0' + position / 100), static_cast<char>('0' + position / 10 % 10),
                              static_cast<char>('0' + position % 10), '\n'};
        return text;
    }();

public:
    explicit EdgeLineWriter(tessel::OutputFile& out) : out_(out) { setTrail(1); }

    void setTrail(long long trail) {
        trailLength_ = static_cast<std::size_t>(std::to_chars(trailText_, trailText_ + sizeof trailText_, trail).ptr - trailText_);
    }

    void write(const TokenId& source, const TokenId& target, long position) {
        char* start = out_.reserve(128);
        char* p = start;
        *p++ = 'a';
        *p++ = ' ';
        // Whole 12-byte copies: an id has at most 11 digits, and the room reserved allows for the rest.
        std::memcpy(p, source.text, 12);
        p += source.length;
        *p++ = '\t';
        std::memcpy(p, target.text, 12);
        p += target.length;
        *p++ = '\t';
        std::memcpy(p, trailText_, sizeof trailText_);
        p += trailLength_;
        std::memcpy(p, kPositionText[static_cast<std::size_t>(position)].data(), 4);
        p += 4;
        out_.advance(static_cast<std::size_t>(p - start));
    }

private:
    tessel::OutputFile& out_;
    char trailText_[24] = {};
    std::size_t trailLength_ = 0;
};

}  // namespace

void PreprocessHAL::createCooccurrenceMatrix(const std::string& graphFile, const std::string& corpusFile,
                                             bool incremental) {
    tessel::OutputFile out(graphFile, kIoBuffer);
    if (!out.open()) throw FatalError("Error: graph file cannot be opened");
    tessel::TokenReader reader(corpusFile, kIoBuffer);
    openCorpus(reader, "Error: input file cannot be not opened");

    out.write("n ");
    out.writeInt(static_cast<long long>(wordIds.size()));
    out.write("\nm ");
    out.writeInt(number_of_edges);
    out.write("\ns 1\nt 1\n");

    EdgeLineWriter edges(out);
    TokenId endVertex;
    endVertex.set(0L);
    // Trail numbers and edge ids outgrow 32 bits on large corpora.
    long long trail = 1;
    long position = 0;
    auto endTrail = [&]() {
        ++trail;
        position = 0;
        edges.setTrail(trail);
        if (trail % 1000 == 0) std::cout << trail << '\n';
    };
    constexpr long kLastPosition = MAX_SEQUENCE_LENGTH1 - 2;

    // Two token slots used in turn: the previous token and the current one.
    TokenId slots[2];
    TokenId* previous = &slots[0];  // id -1: no previous token, so the first token forms no pair
    TokenId* current = &slots[1];
    bool discarding = false;  // skipping the rest of an over-long sentence
    std::string_view batch[kTokenBatch];
    const WordTable::Entry* found[kTokenBatch];
    while (std::size_t n = reader.nextBatch(batch, kTokenBatch)) {
        (incremental ? incLookup_ : wordIds).findAll(batch, n, found);
        for (std::size_t t = 0; t < n; ++t) {
            const std::string_view token = batch[t];
            if (discarding) {
                if (isSentenceMarker(token)) {
                    discarding = false;
                    previous->id = -2;
                    endTrail();
                }
                continue;
            }
            if (isSentenceMarker(token)) current->id = -2;
            else if (found[t]) current->set(*found[t]);
            else current->id = -1;
            std::swap(previous, current);
            const TokenId& a = *current;
            const TokenId& b = *previous;
            if (a.id < 0) continue;
            if (b.id == -2) {
                edges.write(a, endVertex, position);
                endTrail();
            } else if (position == kLastPosition) {
                edges.write(a, endVertex, position);
                std::cout << "Path " << trail << "Exceed maximum allowed length" << '\n';
                discarding = true;
            } else if (b.id >= 0) {
                edges.write(a, b, position);
                ++position;
            }
        }
    }
    // The corpus ended inside the skipped rest of a sentence: that trail is over all the same.
    if (discarding) endTrail();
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
    const WordTable::Entry* entry = incLookup_.find(word);
    return entry ? entry->id : -1;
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
