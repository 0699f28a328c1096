// The pattern report (parameters, counts, sizes, the pattern table and the histogram of pattern
// types), the graph exports written to files of their own, and two consistency dumps.
#include "patterns/PatternAcquisition.h"

#include "util/FatalError.h"
#include "util/ReportFile.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using Pattern = PatternAcquisition::Pattern;
using EquivalenceClass = PatternAcquisition::EquivalenceClass;
using Patterns = PatternAcquisition::Patterns;

// The histogram lists the types of two, three and four elements.
constexpr std::size_t kShortestListedType = 2;
constexpr std::size_t kLongestListedType = 4;

// Opens a report file beside its target; one that cannot be created fails with the message.
void openReport(tessel::ReportFile& report, const std::string& message) {
    if (!report.open()) throw tessel::FatalError(message);
}

// Puts a finished report in place; a failed write must not pass for a complete report.
void commitReport(tessel::ReportFile& report) {
    if (!report.commit()) throw tessel::FatalError("error: cannot write the report file " + report.target());
}

// The classes of a store in ascending id order, so that the dumps repeat from run to run.
std::vector<const EquivalenceClass*> classesById(const Patterns& store) {
    std::map<long, const EquivalenceClass*> sorted;
    for (const auto& entry : store.classes)
        if (entry.second) sorted.emplace(entry.first, entry.second);
    std::vector<const EquivalenceClass*> out;
    out.reserve(sorted.size());
    for (const auto& entry : sorted) out.push_back(entry.second);
    return out;
}

// The last id the graph exports cover. uniqueId is mostly the id handed out last, which is in use
// (a word, or after learning a pattern or class); only after loading patterns is it one past the
// largest pattern id. Stopping below it always would leave the newest pattern or class out.
int lastIdInUse(const PatternAcquisition& pa, const Patterns* store) {
    const int next = pa.graph->uniqueId;
    const bool inUse = next < pa.graph->index_size() || pa.getPattern(next) || pa.getEquClass(next) ||
                       store->classes.count(next) || store->byId.count(next) || store->memberIndex.count(next);
    return inUse ? next : next - 1;
}

}  // namespace

void PatternAcquisition::print(std::ostream& log) {
    log << "\n\n";
    printPatterns(log, patterns.byId);
    printVertexPatterns(&patterns);
    printForest(&patterns);
}

void PatternAcquisition::printPatternHeader(std::ostream& log) const {
    log << "\tID\tp-value\tpro\tobs\tgen\tS_L\tS_R\tP_L\tP_R\tocc\tlen\tseq\tmean length" << '\n';
}

void PatternAcquisition::printPatternHeader2(std::ostream& log) const {
    log << "ID\tseq\tp-value\tgen\tlen\tocc" << '\n';
}

std::string PatternAcquisition::translatedProfile(int code) const {
    // The digits of the code, most significant first; a sign is no digit.
    const long magnitude = std::labs(static_cast<long>(code));
    const std::string digits = std::to_string(magnitude);
    std::string text = "(";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        switch (digits[i]) {
            case '1': text += 'T'; break;
            case '2': text += 'E'; break;
            case '3': text += 'P'; break;
            default: break;
        }
        if (i + 1 < digits.size()) text += ',';
    }
    return text + ")";
}

long PatternAcquisition::file_t_size(std::ostream&) const {
    const long structure = graph->numEdges() - graph->numTrails + static_cast<long>(patterns.bySignature.size()) +
                           totalElements + static_cast<long>(patterns.classes.size());
    return 8 * (graph->totalLetters + graph->index_size() - 10 + 2 * structure);
}

void PatternAcquisition::printPatterns(std::ostream& log, const std::multimap<long, Pattern*>& list) {
    printParameters(log);
    log << "Number of patterns: " << patterns.bySignature.size() << '\n';
    log << "Number of equivalence classes: " << patterns.classes.size() << '\n';

    const long size = file_t_size(log);
    if (initialSize > 0) log << "Initial Size: " << initialSize << " (bits)" << '\n';
    log << "Total size after learning: " << size << " (bits)" << '\n';
    if (initialSize > 0)
        log << "Compression: " << static_cast<float>(size) / static_cast<float>(initialSize) * 100.0f << "%" << '\n';

    log << '\n' << "Table of extracted patterns:" << '\n';
    log << "ID: unique id " << '\n';
    log << "seq: sequence " << '\n';
    log << "p-value: significance " << '\n';
    log << "gen: generalization factor [1..0] " << '\n';
    log << "len: length" << '\n';
    log << "occ: occurrences in corpus" << '\n';
    if (verbosity == 0) {
        printPatternHeader2(log);
    } else {
        log << "pro: productivity (number of all possible string configurations)" << '\n';
        log << "obs: observations (the number of examples seen in the training corpus)" << '\n';
        log << "P_R P_L: The right and the left probability respectively" << '\n';
        log << "S_R S_L: The right and the left p-values respectively" << '\n';
        printPatternHeader(log);
    }
    for (const auto& entry : list) printPattern(log, entry.second);

    log << "\n\n" << "Pattern Spectra:" << '\n';
    log << "histogram of pattern types, whose bins are labeled by sequences" << '\n';
    log << "such as (T,P) or (E,E,T) E standing for equivalence class, T for" << '\n';
    log << "tree-terminal (original unit) and P for Pattern." << '\n';
    log << '\n';

    // Type code: one digit per element, 3 for a pattern, 2 for a class or a slot, 1 for a word.
    // Only the listed lengths need their code; longer sequences would overflow an int anyway.
    std::map<int, long> counts;
    for (const auto& entry : list) {
        const std::vector<long>& sequence = entry.second->sequence;
        if (sequence.size() < kShortestListedType || sequence.size() > kLongestListedType) continue;
        int code = 0;
        for (long element : sequence) {
            int digit = 2;
            if (getPattern(static_cast<int>(element)))
                digit = 3;
            else if (element != 0 && !getEquClass(element))
                digit = 1;
            code = code * 10 + digit;
        }
        ++counts[code];
    }
    const double total = static_cast<double>(list.size());
    // Codes of each listed length with digits 1 to 3, in increasing order.
    std::vector<int> codes{0};
    for (std::size_t length = 1; length <= kLongestListedType; ++length) {
        std::vector<int> longer;
        for (int prefix : codes)
            for (int digit = 1; digit <= 3; ++digit) longer.push_back(prefix * 10 + digit);
        codes.swap(longer);
        if (length < kShortestListedType) continue;
        for (int code : codes) {
            const auto found = counts.find(code);
            const double share = found == counts.end() ? 0.0 : static_cast<double>(found->second) / total;
            log << translatedProfile(code) << '\t' << share << '\n';
        }
    }
}

void PatternAcquisition::printVertexPatterns(const Patterns* store) const {
    tessel::ReportFile report(path + projectName + ".vp.txt");
    openReport(report, "error: vertex pattern printing file does not open");
    std::ostream& out = report.out;
    const int last = lastIdInUse(*this, store);
    for (int i = 0; i <= last; ++i) {
        const std::string word = graph->id2word(i);
        out << i << '\t';
        if (word.empty())
            out << i;
        else
            out << word;
        out << '\t';
        const auto range = store->memberIndex.equal_range(i);
        for (auto it = range.first; it != range.second; ++it) {
            const auto found = store->classes.find(it->second);
            const EquivalenceClass* c = found != store->classes.end() ? found->second : getEquClass(it->second);
            if (c) out << c->patternId << '\t';
        }
        out << '\n';
    }
    commitReport(report);
}

void PatternAcquisition::printForest(const Patterns* store) const {
    const std::string file = path + projectName + ".forest.txt";
    std::cout << "Print forest into " << file << std::endl;
    tessel::ReportFile report(file);
    openReport(report, "error: output forest file does not open");

    // Each parent-child pair once, by parent, then child. A key of parent * 100000 + child would
    // merge pairs once a child id reaches 100000.
    std::set<std::pair<long, long>> pairs;
    const int last = lastIdInUse(*this, store);
    for (int id = 1; id <= last; ++id) {
        if (const Pattern* p = getPattern(id)) {
            std::size_t slot = 0;
            for (long element : p->sequence) {
                if (element != 0) {
                    pairs.emplace(id, element);
                    continue;
                }
                const EquivalenceClass* c = slot < p->equClasses.size() ? p->equClasses[slot] : nullptr;
                ++slot;
                if (c) pairs.emplace(id, c->id);
            }
        } else if (const EquivalenceClass* c = getEquClass(id)) {
            for (const auto& member : c->content) pairs.emplace(id, member.first);
        }
    }
    for (const auto& pair : pairs) report.out << pair.first << " " << pair.second << " 1" << '\n';
    commitReport(report);
}

void PatternAcquisition::printSemanticGraph(const Patterns* store) const {
    std::cout << "Print semantics graph " << graph->uniqueId << std::endl;
    tessel::ReportFile report(path + projectName + ".sgraph.txt");
    openReport(report, "error: output semantic graph file does not open");
    // memberIndex is ordered by member: the ids 0 to the last in use are one run of it.
    const int last = lastIdInUse(*this, store);
    const auto end = store->memberIndex.upper_bound(last);
    for (auto it = store->memberIndex.lower_bound(0); it != end; ++it)
        report.out << it->first << '\t' << it->second << "\t1" << '\n';
    commitReport(report);
}

void PatternAcquisition::structureValidator(std::ostream& log) const {
    // Members by class, in the order of the member index.
    std::unordered_map<long, std::vector<long>> indexedMembers;
    for (const auto& entry : patterns.memberIndex) indexedMembers[entry.second].push_back(entry.first);

    for (const EquivalenceClass* c : classesById(patterns)) {
        log << c->id << "\t\t";
        for (const auto& member : c->content) {
            if (getEquClass(member.first))
                log << "(" << member.first << ")";
            else
                log << graph->id2word(member.first);
            log << '\t';
        }
        log << '\n' << "IDS\t\t";
        for (const auto& member : c->content) log << member.first << '\t';
        log << '\n' << "OCC_IN_CLASS\t";
        for (const auto& member : c->content) log << member.second << '\t';
        log << '\n' << "TOTAL_OCC\t";
        for (const auto& member : c->content) log << graph->getNumOfOutEdges(member.first) << '\t';
        log << '\n' << "FLAT_INDEX\t";
        const auto indexed = indexedMembers.find(c->id);
        if (indexed != indexedMembers.end())
            for (long member : indexed->second) log << graph->id2word(member) << '\t';
        log << '\n';
        log << "MEAN_LENGTH\t" << c->meanLength << '\n';
        log << "TOTAL_OCC\t" << c->totalOcc << '\n';
        log << "\n\n";
    }
}

long double PatternAcquisition::entropy(std::ostream& log) const {
    std::unordered_map<long, int> degrees;
    const long total = graph->edgeDistribution(degrees);
    // Ascending vertex ids, so that the sums add up in the same order every run.
    const std::map<long, int> counts(degrees.begin(), degrees.end());
    const double log2 = std::log(2.0);
    long double h = 0;
    long double k = 0;
    long double l = 0;
    for (const auto& [v, n] : counts) {
        const double p = static_cast<double>(n) / static_cast<double>(total);
        if (p == 0) continue;
        const std::string word = graph->id2word(v);
        if (word == "*" || word == "#") continue;
        double length = static_cast<double>(word.size());
        if (word.empty()) {
            if (const Pattern* pattern = getPattern(static_cast<int>(v))) {
                length += getPatternMeanLetterLength(pattern, log);
                h -= p * std::log(p) / log2;
                const int capacity = getPatternCapacity(pattern, log);
                if (capacity > 0) k += p * std::log(static_cast<double>(capacity)) / log2;
            }
        } else {
            h -= p * std::log(p) / log2;
        }
        l += p * length;
    }
    if (l == 0) return -1;
    return (h + k) / l;
}
