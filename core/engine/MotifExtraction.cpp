// Motif extraction: for every sub-path of a candidate, how many trail passages follow it; the
// right- and left-moving continuation probabilities; significant drops of them; and the pairing
// of a right drop with a left drop into a significant segment, which becomes a new candidate.
#include "patterns/PatternAcquisition.h"

#include "engine/EngineConstants.h"
#include "engine/SearchCache.h"
#include "engine/Signature.h"

#include <algorithm>
#include <iomanip>
#include <cstring>
#include <memory>

namespace {

using Pattern = PatternAcquisition::Pattern;
using Bundle = PatternAcquisition::Bundle;

// A probability of a sub-path whose shorter sub-path has no passage: there is nothing to continue,
// so the probability is 0 rather than 0/0.
double ratio(long count, long of) { return of == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(of); }

// start is the column (first element) the scan began at. previousEvent is the row of the drop
// before this one, or start itself. last is the last row with passages before the current drop.
struct RightDrop {
    int start, previousEvent, last;
};
// The mirror of RightDrop: end is the column scanned from, and the other two fields are rows
// reached leftwards.
struct LeftDrop {
    int end, last, previousEvent;
};

// A segment end from a pair of drops: the left drop's position with its p-value when that is no
// greater than the right drop's, else the right drop's.
std::pair<int, double> pickSide(double rightValue, int rightPosition, double leftValue, int leftPosition) {
    // A tie goes to the left drop. For example, a right value of 0.03 against a left value of 0.03
    // gives the left position.
    if (leftValue <= rightValue) return {leftPosition, leftValue};
    return {rightPosition, rightValue};
}

// One segment per begin/end key. ranking starts at the significance of the first pair that made
// it, and is raised by later pairs that give the same segment.
struct SegmentRecord {
    Bundle bundle;
    double ranking = 0;
};

// Prints each row labelled by printT for that row of the candidate, followed by its cells
// separated by tabs.
template <class T>
void dumpMatrix(const PatternAcquisition& pa, std::ostream& log, const char* title, const TNT::Matrix<T>& m,
                const Pattern* p) {
    log << title << std::endl;
    for (int r = 0; r < m.num_rows(); ++r) {
        pa.printT(log, p, r);
        log << "\t";
        for (int c = 0; c < m.num_cols(); ++c) log << m[r][c] << "\t";
        log << std::endl;
    }
}

}  // namespace

// The cells form a width by width grid, all null until counting fills them. segmentKeys is the
// memory that is shared across candidates, and placeholder is the counter that slot placeholders
// are drawn from.
PatternAcquisition::PatternIStruct::PatternIStruct(int w, std::unordered_map<std::uint64_t, SElement>* memory,
                                                   int placeholderStart)
    : width(w),
      cells(static_cast<std::size_t>(w) * static_cast<std::size_t>(w), nullptr),
      segmentKeys(memory),
      placeholder(placeholderStart) {}

namespace {

// 5^n modulo 2^32.
std::uint32_t powerOfFive(std::uint32_t n) {
    // The powers are built once and grown on demand; unsigned overflow does the reduction modulo
    // 2^32. For example, powerOfFive(3) = 125.
    static std::vector<std::uint32_t> powers{1u};
    while (powers.size() <= n) powers.push_back(powers.back() * 5u);
    return powers[n];
}

// The hash and length of one element's text.
void textOf(long element, std::uint32_t& hash, std::uint32_t& length) {
    // A single element hashed alone gives the parts the rolling hash needs: its hash and its
    // length in hash units.
    tessel::ElementHash h;
    h.append(element);
    hash = h.value();
    length = h.length();
}

}  // namespace

// Builds a rolling hash with base 5 per hash unit: prefixHash_[k] covers the first k elements, and
// prefixLength_[k] is their total length. zeros_ lists the slot positions. The result is kept for
// the sequence at the same address and size, so repeated keys of one candidate cost no rehash.
void PatternAcquisition::PatternIStruct::generateKeyPrefixes(const std::vector<long>& sequence) {
    if (prefixed_ == &sequence && prefixHash_.size() == sequence.size() + 1) return;
    prefixed_ = &sequence;
    prefixHash_.assign(1, 0u);
    prefixLength_.assign(1, 0u);
    zeros_.clear();
    for (std::size_t k = 0; k < sequence.size(); ++k) {
        std::uint32_t hash;
        std::uint32_t length;
        textOf(sequence[k], hash, length);
        // Appending text t to h gives h * 5^len(t) + hash(t), so a prefix extends without
        // rehashing earlier elements.
        prefixHash_.push_back(prefixHash_.back() * powerOfFive(length) + hash);
        prefixLength_.push_back(prefixLength_.back() + length);
        if (sequence[k] == 0) zeros_.push_back(static_cast<int>(k));
    }
}

// Hashes the segment between b and c, whatever their order, so (5, 2) and (2, 5) cover positions 2
// to 5. The segment is cut to at most kSignatureElements elements. Each slot inside is hashed as a
// freshly drawn placeholder id. Because placeholder advances on every call, the same segment with
// slots hashed twice gets different placeholders.
std::uint64_t PatternAcquisition::PatternIStruct::generateKey(const std::vector<long>& sequence, int b, int c) {
    const int from = std::min(b, c);
    const int to = std::min(std::max(b, c), from + static_cast<int>(tessel::kSignatureElements) - 1);
    generateKeyPrefixes(sequence);
    // The hash of the text of positions a..z-1, from the prefixes.
    auto part = [&](int a, int z) -> std::uint32_t {
        const auto za = static_cast<std::size_t>(z);
        const auto aa = static_cast<std::size_t>(a);
        return prefixHash_[za] - prefixHash_[aa] * powerOfFive(prefixLength_[za] - prefixLength_[aa]);
    };
    // Each slot in the segment stands for a fresh placeholder, taken in order.
    std::uint32_t h = 0;
    int at = from;
    for (int zero : zeros_) {
        if (zero < from || zero > to) continue;
        // Appends the text between the previous slot (or the segment start) and this slot.
        h = h * powerOfFive(prefixLength_[static_cast<std::size_t>(zero)] - prefixLength_[static_cast<std::size_t>(at)]) +
            part(at, zero);
        std::uint32_t hash;
        std::uint32_t length;
        // The placeholder is drawn after the increment, so the first slot of a fresh
        // PatternIStruct uses placeholderStart + 1.
        textOf(++placeholder, hash, length);
        h = h * powerOfFive(length) + hash;
        at = zero + 1;
    }
    // Appends the text after the last slot up to the end of the segment, including position to.
    h = h * powerOfFive(prefixLength_[static_cast<std::size_t>(to) + 1] - prefixLength_[static_cast<std::size_t>(at)]) +
        part(at, to + 1);
    // The key is 32 bits wide; widening leaves the upper half zero.
    return static_cast<std::uint64_t>(h);
}

// freshIndex_ maps a key to its index in fresh_, the entries made for the current candidate.
PatternAcquisition::SElement* PatternAcquisition::PatternIStruct::findFresh(std::uint64_t key) {
    const int* place = freshIndex_.find(key);
    return place ? &fresh_[static_cast<std::size_t>(*place)].second : nullptr;
}

// Adds a new entry for the current candidate and returns it. The first call reserves room for one
// push per cell plus one.
PatternAcquisition::SElement& PatternAcquisition::PatternIStruct::addFresh(std::uint64_t key, SElement element) {
    // Cells point at the entries: room for every push of a candidate is made at once, so the
    // entries never move while it is counted.
    if (fresh_.capacity() == 0) {
        fresh_.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(width) + 1);
        freshIndex_.reserve(fresh_.capacity());
    }
    // emplace leaves an entry already in the memory under this key as it is, and returns that
    // entry.
    if (fresh_.size() == fresh_.capacity()) {
        // More pushes than a candidate makes: keep the entries where they are, in the memory.
        return segmentKeys->emplace(key, std::move(element)).first->second;
    }
    // The index is recorded before the push, so it equals the position the new entry takes.
    freshIndex_.at(key) = static_cast<int>(fresh_.size());
    fresh_.emplace_back(key, std::move(element));
    return fresh_.back().second;
}

// Entries of the current candidate win over entries with the same key in the memory.
PatternAcquisition::SElement* PatternAcquisition::PatternIStruct::find(std::uint64_t key) {
    if (SElement* element = findFresh(key)) return element;
    const auto found = segmentKeys->find(key);
    return found == segmentKeys->end() ? nullptr : &found->second;
}

// Row b, column c of the grid is pointed at the entry for this segment. A known key only raises
// count; a new entry starts with firstCount and count at 1 and takes the occurrence set.
void PatternAcquisition::PatternIStruct::push(int b, int c, const std::vector<long>& sequence,
                                              std::shared_ptr<const std::vector<long>> edgeIds, long origin) {
    const std::uint64_t key = generateKey(sequence, b, c);
    SElement* element = find(key);
    if (element) {
        ++element->count;
    } else {
        SElement made;
        made.firstCount = 1;
        made.count = 1;
        made.edgeIdSet = std::move(edgeIds);
        made.origin = origin;
        element = &addFresh(key, std::move(made));
    }
    cells[static_cast<std::size_t>(c) + static_cast<std::size_t>(b) * static_cast<std::size_t>(width)] = element;
}

// One entry serves both orientations, (b, c) and (c, b), so it counts 2 pushes at once, or 1 on
// the diagonal. It does not look for an existing key: callers use it only after find has failed.
void PatternAcquisition::PatternIStruct::pushBoth(std::uint64_t key, int b, int c,
                                                  std::shared_ptr<const std::vector<long>> edgeIds, long origin) {
    SElement made;
    made.firstCount = 1;
    made.count = b == c ? 1 : 2;
    made.edgeIdSet = std::move(edgeIds);
    made.origin = origin;
    SElement* element = &addFresh(key, std::move(made));
    const auto w = static_cast<std::size_t>(width);
    cells[static_cast<std::size_t>(c) + static_cast<std::size_t>(b) * w] = element;
    cells[static_cast<std::size_t>(b) + static_cast<std::size_t>(c) * w] = element;
}

// True when no slot lies in the segment as generateKey would cut it. Such a segment's key uses no
// placeholders, so the same key holds for both orientations.
bool PatternAcquisition::PatternIStruct::slotless(const std::vector<long>& sequence, int b, int c) {
    const int from = std::min(b, c);
    const int to = std::min(std::max(b, c), from + static_cast<int>(tessel::kSignatureElements) - 1);
    generateKeyPrefixes(sequence);
    for (int zero : zeros_)
        if (zero >= from && zero <= to) return false;
    return true;
}

// Entries pushed more than MAX_ELEMENTS_MEMORY times survive into the memory, and memory entries
// at or below that count are dropped. An entry moved into the memory does not replace one already
// held under its key.
void PatternAcquisition::PatternIStruct::clean() {
    for (auto& [key, element] : fresh_)
        if (element.count > tessel::MAX_ELEMENTS_MEMORY) segmentKeys->emplace(key, std::move(element));
    fresh_.clear();
    freshIndex_.clear();
    for (auto it = segmentKeys->begin(); it != segmentKeys->end();) {
        if (it->second.count <= tessel::MAX_ELEMENTS_MEMORY) {
            it = segmentKeys->erase(it);
        } else {
            ++it;
        }
    }
    // The cells may point at what was dropped.
    std::fill(cells.begin(), cells.end(), nullptr);
}

// A slot position is looked up through slotRefs. If it has no class, an error is logged and it is
// treated like a plain element with id 0. A class adds all its content as vertices, and its mean
// length. Any other element is its own vertex: a pattern adds its length, and the markers "*" and
// "." add no length.
void PatternAcquisition::getSequenceIndexProp(const Pattern* p, int position, std::set<long>& vertices, float& length,
                                              std::ostream& log) const {
    const long element = p->sequence[static_cast<std::size_t>(position)];
    const EquivalenceClass* c = nullptr;
    if (element == 0) {
        for (std::size_t k = 0; k < p->slotRefs.size(); ++k) {
            if (p->slotRefs[k].second == static_cast<unsigned>(position)) {
                if (k < p->equClasses.size()) c = p->equClasses[k];
                break;
            }
        }
        if (!c) {
            log << "**ERROR: CANNOT FIND EQUIVALENCE CLASS OF PATTERN INDEX " << position << std::endl;
            printSequence(log, p);
        }
    } else {
        c = getEquClass(element);
    }
    if (c) {
        getEquClassContent(c, vertices);
        length += c->meanLength;
        return;
    }
    vertices.insert(element);
    if (const Pattern* inner = getPattern(static_cast<int>(element))) {
        length += inner->length;
    } else if (element != graph->word2id("*") && element != graph->word2id(".")) {
        length += 1;
    }
}

// Fills n by n matrices for the candidate. C[i][j] with i > j holds the passages of sub-path j..i,
// and C[j][i] holds the same count mirrored. M[i][j] is the share of sub-path j..i-1's passages
// that go on rightwards to i, and M[j][i] the share of j+1..i's that go on leftwards to j. On the
// diagonal, M is the share of all edges. S holds the significance of each step, and N the distinct
// vertices reached, which only feeds the dump. Significant segments are appended to work.bundles.
void PatternAcquisition::calcPatternProperties(PatternIStruct& work, const Pattern* candidate, int edgeCount,
                                               std::ostream& log) const {
    const std::vector<long>& sequence = candidate->sequence;
    const int n = static_cast<int>(sequence.size());
    if (n == 0) return;
    // Every cell starts at 1. A sub-path with no passage on either shorter side keeps these
    // values.
    TNT::Matrix<int> C(n, n, 1);
    TNT::Matrix<double> M(n, n, 1.0);
    TNT::Matrix<int> N(n, n, 1);
    TNT::Matrix<double> S(n, n, 1.0);

    const std::vector<long> none;
    // A cell without an entry or without a set reads as empty.
    auto cellSet = [&](int b, int c) -> const std::vector<long>& {
        const SElement* element = work.cells[static_cast<std::size_t>(c) + static_cast<std::size_t>(b) * static_cast<std::size_t>(work.width)];
        if (!element || !element->edgeIdSet) return none;
        return *element->edgeIdSet;
    };
    // The number of distinct vertices reached from the occurrences; it only feeds the dump.
    const bool dump = verbosity == 1;
    auto distinctReached = [&](const std::vector<long>& ids, int steps) {
        const std::set<long> asSet(ids.begin(), ids.end());
        return graph->numOfDiffNodes(&asSet, steps);
    };

    // 1. Counting, diagonal by diagonal. A cell's set is the true occurrence set of its sub-path
    // unless a segment key met the key of another sub-path on the way; while the sets are true,
    // the occurrences of a sub-path are taken from the cache instead of being paired anew.
    tessel::SearchCache& cache = search();
    // A word, pattern or class stands for the same vertices wherever it occurs; a slot for its own
    // class's members (and reports a missing class).
    std::vector<int> tokens(static_cast<std::size_t>(n));
    std::vector<std::set<long>> vertexSets(static_cast<std::size_t>(n));
    std::vector<char> haveVertices(static_cast<std::size_t>(n), 0);
    // The vertices of a place are computed at most once per candidate, and only when a token or
    // occurrence set needs them.
    auto findVertices = [&](int j) -> const std::set<long>& {
        const auto at = static_cast<std::size_t>(j);
        if (!haveVertices[at]) {
            float length = 0;
            getSequenceIndexProp(candidate, j, vertexSets[at], length, log);
            haveVertices[at] = 1;
        }
        return vertexSets[at];
    };
    // A word, pattern or class keeps its token in the cache under its id. A slot (element 0)
    // always takes the token of its own class's vertex set, since every slot shares the id 0.
    for (int j = 0; j < n; ++j) {
        const long element = sequence[static_cast<std::size_t>(j)];
        int token = element != 0 ? cache.elementToken(element) : -1;
        if (token < 0) {
            token = cache.token(findVertices(j));
            if (element != 0) cache.keepElementToken(element, token);
        }
        tokens[static_cast<std::size_t>(j)] = token;
    }
    // With an empty segment memory and too few cells for a key to be kept in it, the counting of
    // a candidate depends on nothing but its sequence, the vertices of its places and the
    // parameters: a candidate met before gets the segments found then.
    const bool pure = verbosity == 0 && work.segmentKeys->empty() && n * n <= tessel::MAX_ELEMENTS_MEMORY;
    std::vector<long> countingKey;
    if (pure) {
        // Takes the bit pattern of a parameter, so the key tells apart any two values that differ.
        auto bits = [](double x) {
            long b;
            static_assert(sizeof b == sizeof x, "a double is 64 bits");
            std::memcpy(&b, &x, sizeof b);
            return b;
        };
        countingKey.reserve(static_cast<std::size_t>(2 * n + 8));
        countingKey = {static_cast<long>(work.placeholder), static_cast<long>(edgeCount), bits(eta),
                       bits(minSignificance), bits(minPatternLength), static_cast<long>(boundaryMode),
                       static_cast<long>(skipEmptyWords)};
        countingKey.insert(countingKey.end(), sequence.begin(), sequence.end());
        countingKey.insert(countingKey.end(), tokens.begin(), tokens.end());
        // A hit appends the bundles found before and returns without filling the matrices or the
        // cells.
        if (const std::vector<Bundle>* known = cache.countedSegments(countingKey)) {
            work.bundles.insert(work.bundles.end(), known->begin(), known->end());
            return;
        }
    }
    // Marks where this candidate's bundles begin, so only they are cached at the end.
    const std::size_t bundlesBefore = work.bundles.size();
    // nodes holds the cache node of each sub-path, built by extending sub-path j..i-1 with the
    // token at i. exact marks cells whose set is the true occurrence set.
    std::vector<int> nodes(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), -1);
    std::vector<char> exact(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0);
    auto at = [n](int j, int i) { return static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i); };
    // Going by diagonal d = i - j means both shorter sub-paths, j..i-1 and j+1..i, are counted
    // before j..i.
    for (int d = 0; d < n; ++d) {
        for (int j = 0; j + d < n; ++j) {
            const int i = j + d;
            const std::size_t cell = at(j, i);
            if (d == 0) {
                const long element = sequence[static_cast<std::size_t>(j)];
                nodes[cell] = cache.node(-1, tokens[static_cast<std::size_t>(j)]);
                const std::uint64_t key = work.generateKey(sequence, j, j);
                const std::vector<long>* occurrences;
                tessel::SharedEdgeIds holder;  // keeps the set alive whatever push does with it
                SElement* known = work.find(key);
                // A key found in a segment memory is exact only if it was stored with the origin
                // the cache gives for this node. Otherwise another sub-path may have met this key.
                if (known) {
                    ++known->count;
                    work.cells[at(j, j)] = known;
                    occurrences = known->edgeIdSet.get();
                    exact[cell] = known->origin == cache.origin(nodes[cell]);
                } else {
                    // Falls back to the out-edges of the place's vertices, and caches them under
                    // the node.
                    tessel::SharedEdgeIds computed = cache.occurrencesOf(nodes[cell]);
                    if (!computed) {
                        computed = std::make_shared<const tessel::EdgeIds>(cache.outEdges(findVertices(j)));
                        cache.keepOccurrences(nodes[cell], computed);
                    }
                    occurrences = computed.get();
                    holder = computed;
                    // A non-slot element has a key without placeholders, so one entry is made. A
                    // slot's key takes a placeholder, so it goes through push.
                    if (element != 0)
                        work.pushBoth(key, j, j, std::move(computed), cache.origin(nodes[cell]));
                    else
                        work.push(j, j, sequence, std::move(computed), cache.origin(nodes[cell]));
                    exact[cell] = 1;
                }
                const int size = static_cast<int>(occurrences->size());
                C[j][j] = size;
                // For example, 30 passages out of 600 edges give 0.05.
                M[j][j] = ratio(size, edgeCount);
                if (dump) N[j][j] = distinctReached(*occurrences, 0);
                continue;
            }
            nodes[cell] = cache.node(nodes[at(j, i - 1)], tokens[static_cast<std::size_t>(i)]);
            // A set paired from inexact shorter sets may be inexact itself, so the cache is
            // neither read nor written for it.
            const bool exactInputs = exact[at(j, i - 1)] && exact[at(j + 1, i)];
            const std::vector<long>& shorterLeft = cellSet(j, i - 1);   // j .. i-1
            const std::vector<long>& shorterRight = cellSet(j + 1, i);  // j+1 .. i
            const std::uint64_t key = work.generateKey(sequence, i, j);
            const std::vector<long>* occurrences = nullptr;
            tessel::SharedEdgeIds holder;  // keeps the set alive whatever push does with it
            SElement* known = work.find(key);
            if (known) {
                ++known->count;
                // The key covers both orientations of the segment, so both cells point at the
                // found entry.
                work.cells[at(i, j)] = known;
                work.cells[at(j, i)] = known;
                occurrences = known->edgeIdSet.get();
                exact[cell] = known->origin == cache.origin(nodes[cell]);
            } else if (!shorterLeft.empty() || !shorterRight.empty()) {
                tessel::SharedEdgeIds computed = exactInputs ? cache.occurrencesOf(nodes[cell]) : nullptr;
                if (!computed) {
                    // Paired into a buffer that keeps its room, then copied at its size: the sets
                    // stay in the cache, and a vector grown by doubling would hold up to twice that.
                    static thread_local tessel::EdgeIds paired;
                    paired.clear();
                    tessel::SearchCache::pairedFirst(shorterLeft, shorterRight, 1, paired);
                    computed = std::make_shared<const tessel::EdgeIds>(paired.begin(), paired.end());
                    if (exactInputs) cache.keepOccurrences(nodes[cell], computed);
                }
                // An entry built from inexact inputs carries origin -1, and later finds of its key
                // use that origin in the exactness test.
                const long origin = exactInputs ? cache.origin(nodes[cell]) : -1;
                occurrences = computed.get();
                holder = computed;
                // Without slots, one entry serves both cells. With slots, each orientation gets
                // its own push and its own placeholder key.
                if (work.slotless(sequence, i, j)) {
                    work.pushBoth(key, i, j, std::move(computed), origin);
                } else {
                    work.push(i, j, sequence, computed, origin);
                    work.push(j, i, sequence, std::move(computed), origin);
                }
                exact[cell] = exactInputs;
            } else {
                // No passage on either side: the sub-path has none either, and keeps its first values.
                exact[cell] = exactInputs;
            }
            // With no passage on either side, the cell keeps C = 1 and M = 1.
            if (!occurrences) continue;
            const int size = static_cast<int>(occurrences->size());
            // For example, if j..i-1 has 40 passages and j..i has 10, then M[i][j] = 10/40 = 0.25.
            C[i][j] = C[j][i] = size;
            M[i][j] = ratio(size, C[i - 1][j]);
            M[j][i] = ratio(size, C[j + 1][i]);
            if (dump) N[i][j] = N[j][i] = distinctReached(*occurrences, i);
        }
    }

    // 2.
    work.clean();
    // Binomial values are kept in the cache; binomCoef is only called when a value is not there
    // yet.
    auto binomial = [&](int k, int trials, double p) {
        return cache.binomial(k, trials, p, [&] { return binomCoef(k, trials, p); });
    };
    log << std::setprecision(2);

    // 3. Right significance.
    int singles = 0;
    for (int j = 0; j < n; ++j) {
        for (int i = j + 1; i < n; ++i) {
            // Step j..i-1 to j..i rightwards: C[i][j] out of C[i-1][j] trials, with probability
            // eta times the previous step's continuation probability.
            S[i][j] = binomial(C[i][j], C[i - 1][j], eta * M[i - 1][j]);
            if (C[i][j] == 1) ++singles;
            // In boundaryMode 1, a step reaching the last element with more than
            // MIN_SIGNIFICANT_ROWS passages gets significance 0, unless the candidate has the
            // maximum length.
            if (boundaryMode == 1 && i == n - 1 && C[i][j] > tessel::MIN_SIGNIFICANT_ROWS &&
                n != tessel::MAX_SEQUENCE_LENGTH)
                S[i][j] = 0;
        }
    }
    // 4. Left significance.
    for (int i = n - 1; i >= 0; --i) {
        for (int j = i - 1; j >= 0; --j) {
            S[j][i] = binomial(C[j][i], C[j + 1][i], eta * M[j + 1][i]);
            if (C[j][i] == 1) ++singles;
            // The leftward counterpart: a step reaching the first element with enough passages
            // gets significance 0 in boundaryMode 1.
            if (boundaryMode == 1 && j == 0 && C[0][i] > tessel::MIN_SIGNIFICANT_ROWS) S[0][i] = 0;
        }
    }

    // 5. Diagnostic dumps.
    if (verbosity == 1) {
        dumpMatrix(*this, log, "Path-Matrix: ", M, candidate);
        // singles / n is integer division. For example, n = 4 with 6 single cells gives (4 - 1) *
        // 0.5 = 1.5.
        log << "Average Weidth=" << (n - singles / n) * 0.5 << std::endl;
        dumpMatrix(*this, log, "Significance-Matrix: ", S, candidate);
        dumpMatrix(*this, log, "random_alpha-Matrix: ", N, candidate);
        dumpMatrix(*this, log, "Path-num Matrix: ", C, candidate);
    }

    // 6. Right drops: best only changes at an event, so it is a running minimum from M[i][i].
    std::multimap<int, RightDrop> rightDrops;
    // For each start column i, scans downwards over rows that have passages. A drop is an event
    // where M falls below the running minimum, or where the scan reaches the last row. It is
    // recorded when it lies at least minPatternLength past i. For example, with i = 0, M falling
    // at rows 2 and 5, and minPatternLength 2, the drop at row 2 records (0, 0, 1) and the one at
    // row 5 records (0, 2, 4).
    for (int i = 0; i + 1 < n; ++i) {
        double best = M[i][i];
        int previousEvent = i;
        int last = i;
        for (int r = i; r < n; ++r) {
            if (C[r][i] <= 0) continue;
            if (M[r][i] < best || r == n - 1) {
                best = M[r][i];
                if (static_cast<double>(r - i) >= minPatternLength) {
                    rightDrops.emplace(i, RightDrop{i, previousEvent, last});
                    if (verbosity != 0) log << "RIGHT* " << i << " " << previousEvent << " " << last << std::endl;
                }
                previousEvent = r;
            }
            last = r;
        }
    }
    // 7. Left drops, mirrored.
    std::multimap<int, LeftDrop> leftDrops;
    // Mirrors the right-drop scan, from end column i towards row 0, which is always an event.
    for (int i = n - 1; i >= 1; --i) {
        double best = M[i][i];
        int previousEvent = i;
        int last = i;
        for (int r = i; r >= 0; --r) {
            if (C[r][i] <= 0) continue;
            if (M[r][i] < best || r == 0) {
                best = M[r][i];
                if (static_cast<double>(i - r) >= minPatternLength) {
                    leftDrops.emplace(i, LeftDrop{i, last, previousEvent});
                    if (verbosity != 0) log << "LEFT* " << i << " " << last << " " << previousEvent << std::endl;
                }
                previousEvent = r;
            }
            last = r;
        }
    }
    if (verbosity != 0) {
        // The printed value is the significance one row beyond each drop's last row, clamped at
        // the matrix edge.
        for (const auto& [column, R] : rightDrops)
            log << "RIGHT " << R.start << " " << R.previousEvent << " " << R.last << " : "
                << S[R.last + 1 < n ? R.last + 1 : R.last][R.start] << std::endl;
        for (const auto& [column, L] : leftDrops)
            log << "LEFT " << L.end << " " << L.last << " " << L.previousEvent << " : "
                << S[L.last > 0 ? L.last - 1 : 0][L.end] << std::endl;
    }

    // 8. Pairing.
    const long beginWord = graph->word2id("*");
    const long endWord = graph->word2id(".");
    // Both lists are keyed by begin + 1000 * end. A segment reached by several pairs of drops is
    // recorded once.
    std::map<long, SegmentRecord> accepted;
    std::map<long, SegmentRecord> rejected;
    // Every right drop is tried against every left drop.
    for (const auto& [rightColumn, R] : rightDrops) {
        for (const auto& [leftColumn, L] : leftDrops) {
            // Each side takes the left drop's place when its p-value is at most the right drop's.
            const auto [begin0, pl] = pickSide(S[R.previousEvent + 1][R.start], R.previousEvent,
                                               S[L.last - 1][L.end], L.last);
            // The end is picked the same way, from the right drop's last row and the left drop's
            // previous event.
            const auto [end0, pr] = pickSide(S[R.last + 1][R.start], R.last, S[L.previousEvent - 1][L.end],
                                             L.previousEvent);
            int begin = begin0;
            int end = end0;
            // A p-value of exactly 1 on either end discards the pair.
            if (pl == 1.0 || pr == 1.0) continue;
            // The two drops' spans must overlap by more than zero rows.
            if (std::min(R.last, L.previousEvent) - std::max(R.previousEvent, L.last) <= 0) continue;
            // The segment must start no earlier than the right drop's column, and end no later
            // than the left drop's.
            if (begin < R.start || end > L.end) continue;
            // The begin marker "*" and end marker "." are trimmed off the segment.
            if (sequence[static_cast<std::size_t>(begin)] == beginWord) ++begin;
            if (sequence[static_cast<std::size_t>(end)] == endWord) --end;

            std::vector<long> elements;
            bool emptyWord = false;
            for (int k = begin; k <= end; ++k) {
                const long element = sequence[static_cast<std::size_t>(k)];
                elements.push_back(element);
                if (graph->id2word(element).empty()) emptyWord = true;
            }
            // With skipEmptyWords set to 1, a segment holding any element with empty text is
            // skipped.
            if (skipEmptyWords == 1 && emptyWord) continue;

            // For example, pl = 0.02 and pr = 0.04 give 1 - 0.03 = 0.97.
            const double sig = 1 - (pl + pr) / 2;
            const long key = begin + 1000L * end;
            // A segment that is too short, not significant enough, or with too few passages at
            // either end goes to the rejected list.
            const bool reject = static_cast<double>(end - begin) < minPatternLength || sig < minSignificance ||
                                C[end][R.start] < tessel::MIN_SIGNIFICANT_ROWS ||
                                C[begin][L.end] < tessel::MIN_SIGNIFICANT_ROWS;
            std::map<long, SegmentRecord>& list = reject ? rejected : accepted;
            auto found = list.find(key);
            // A repeat raises the ranking only; the bundle stays as the first pair built it.
            if (found != list.end()) {
                if (sig > found->second.ranking) found->second.ranking = sig;
                continue;
            }
            // Rejected segments below 0.1 significance are not recorded at all.
            if (reject && sig < 0.1) continue;
            SegmentRecord record;
            record.ranking = sig;
            Bundle& bundle = record.bundle;
            bundle.pValue = sig;
            bundle.rightEnd = end;
            bundle.leftEnd = begin;
            // The passages of the whole chosen sub-path, begin..end.
            bundle.paths = C[end][begin];
            bundle.probLeft = M[end][R.start];
            bundle.probRight = M[begin][L.end];
            // sigLeft is built from the end side's p-value, and sigRight from the begin side's.
            bundle.sigLeft = 1 - pr;
            bundle.sigRight = 1 - pl;
            bundle.segment = std::move(elements);
            list.emplace(key, std::move(record));
            if (!reject && verbosity != 0) log << "CANDIDATE: " << end << " " << begin << std::endl;
        }
    }

    // 9. Accepted segments by descending ranking, ties by ascending key.
    std::vector<const SegmentRecord*> order;
    for (const auto& entry : accepted) order.push_back(&entry.second);
    // accepted is iterated in ascending key order, and a stable sort keeps that order among equal
    // rankings.
    std::stable_sort(order.begin(), order.end(),
                     [](const SegmentRecord* x, const SegmentRecord* y) { return x->ranking > y->ranking; });
    for (const SegmentRecord* record : order) work.bundles.push_back(record->bundle);
    // Only the bundles added for this candidate are cached under its counting key.
    if (pure)
        cache.keepCountedSegments(std::move(countingKey),
                                  std::vector<Bundle>(work.bundles.begin() + static_cast<long>(bundlesBefore), work.bundles.end()));
    if (verbosity != 0) {
        log << "candidate list size=" << accepted.size() << std::endl;
        log << "REJECTED LIST" << std::endl;
        printBundleHeader(log);
        for (const auto& [key, record] : rejected) {
            const Bundle& r = record.bundle;
            log << "REJECTED:\t" << r.pValue << "\t" << r.sigLeft << "\t" << r.sigRight << "\t" << r.paths << "\t"
                << r.rightEnd - r.leftEnd << "\t" << r.probLeft << "\t" << r.probRight << "\t";
            printSequence(r.segment, log);
            log << std::endl;
        }
    }
}

// Each candidate is counted with its own PatternIStruct over the shared segment memory. Every
// bundle with more than 2 paths becomes a motif: its sub-sequence, its slots re-based to the
// motif, and copies of their classes. If anything throws, the motifs built so far are deleted and
// the exception passes on. Otherwise the candidates are deleted and replaced by the motifs. The
// result is true when at least one motif was made.
bool PatternAcquisition::extractMotifs(Patterns* local, std::ostream& log) {
    const int edgeCount = static_cast<int>(search().edgeCount());
    Candidates motifs;
    try {
        for (const auto& entry : local->byId) {
            const Pattern* candidate = entry.second;
            // Placeholders start above uniqueId + MAX_VERTICES.
            PatternIStruct work(static_cast<int>(candidate->sequence.size()), &segmentKeys,
                                graph->uniqueId + MAX_VERTICES);
            calcPatternProperties(work, candidate, edgeCount, log);
            // The last motif of a candidate takes its start edge ids; the others copy them.
            std::size_t lastMotif = work.bundles.size();
            for (std::size_t k = 0; k < work.bundles.size(); ++k)
                if (work.bundles[k].paths > 2) lastMotif = k;
            if (lastMotif < work.bundles.size()) entry.second->fillStartEdgeIds();
            for (std::size_t b = 0; b < work.bundles.size(); ++b) {
                const Bundle& bundle = work.bundles[b];
                if (bundle.paths <= 2) continue;
                const auto first = candidate->sequence.begin() + bundle.leftEnd;
                const auto last = candidate->sequence.begin() + bundle.rightEnd + 1;
                std::vector<long> sequence(first, last);
                const long signature = tessel::signatureOf(sequence);
                auto motif = std::make_unique<Pattern>(0, signature, sequence);
                std::vector<Pattern::SlotRef> slotRefs;
                for (std::size_t k = 0; k < candidate->slotRefs.size(); ++k) {
                    const unsigned position = candidate->slotRefs[k].second;
                    // Slots outside the segment are skipped. The others are shifted to the motif's
                    // start: for example, with leftEnd 3, a slot at 5 becomes 2.
                    if (position < static_cast<unsigned>(bundle.leftEnd) || position > static_cast<unsigned>(bundle.rightEnd))
                        continue;
                    slotRefs.emplace_back(signature, position - static_cast<unsigned>(bundle.leftEnd));
                    auto c = std::make_unique<EquivalenceClass>();
                    c->hierarchyLevel = 1;
                    c->patternId = motif->id;
                    // The class's content is copied from the candidate's class at the same index,
                    // when that class exists. Otherwise the new class starts empty.
                    if (k < candidate->equClasses.size() && candidate->equClasses[k]) {
                        const EquivalenceClass* from = candidate->equClasses[k];
                        c->slotKey = from->slotKey;
                        c->sequenceLoc = from->sequenceLoc;
                        c->content = from->content;
                    }
                    // Derived only after the content is in place, so capacity and mean length
                    // reflect it.
                    calcEquClassProperties(c.get(), log);
                    motif->equClasses.push_back(c.release());
                    log << slotRefs.back().first << " " << slotRefs.back().second << std::endl;
                }
                motif->slotRefs = std::move(slotRefs);
                // The last motif is the last index with more than 2 paths, so every copy made for
                // earlier motifs happens before the ids are moved out.
                if (b == lastMotif)
                    motif->startEdgeIds = std::move(entry.second->startEdgeIds);
                else
                    motif->startEdgeIds = candidate->startEdgeIds;
                motif->bundle = bundle;
                motif->window = {0, static_cast<int>(motif->sequence.size())};
                int level = 0;
                for (long element : motif->sequence) level = std::max(level, getHierarchyLevel(static_cast<int>(element)));
                motif->hierarchyLevel = 1 + level;
                // The motif's slot classes are already in place, so its mean length sees their
                // mean lengths.
                motif->length = static_cast<float>(getPatternMeanLength(motif.get(), log));
                motif->significance = static_cast<float>(bundle.pValue);
                motifs.emplace(0, motif.release());
            }
            // Hands this candidate's often-used entries to the memory before the next candidate is
            // counted.
            work.clean();
        }
    } catch (...) {
        for (auto& entry : motifs) delete entry.second;
        throw;
    }
    // The candidates are deleted here; the motifs took only copies of their data.
    for (auto& entry : local->byId) delete entry.second;
    local->byId.clear();
    local->byId.insert(motifs.begin(), motifs.end());
    return !local->byId.empty();
}
