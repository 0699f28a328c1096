// One-line renderings of patterns, sequences and matrices for the learning log, the pattern report
// and the console.
#include "patterns/PatternAcquisition.h"

#include <iostream>
#include <string>

namespace {

// The lexicon's sentence markers, shown by name where a sequence is read as a sentence.
std::string asBoundary(const std::string& text, bool endToo) {
    // "*" always shows as BEGIN, but "." becomes END only when endToo is set, and only the console
    // sequence printer sets it.
    if (text == "*") return "BEGIN";
    if (endToo && text == ".") return "END";
    return text;
}

// The index of the slot ref at this position, or -1 (the last element of a long sequence is never
// given one).
long slotIndex(const PatternAcquisition::Pattern* p, int position) {
    // Matches on the second member of each slot ref and returns the first index found; refs at
    // positions 2 and 5 make position 5 give 1, and that index is used into equClasses.
    for (std::size_t j = 0; j < p->slotRefs.size(); ++j)
        if (p->slotRefs[j].second == static_cast<unsigned>(position)) return static_cast<long>(j);
    return -1;
}

// "E" and the class filling slot j, or "E?" when the pattern has no class for it.
std::string slotClassText(const PatternAcquisition::Pattern* p, long j) {
    // A negative j from slotIndex, a j past the end of equClasses and a null class all fall back
    // to "E?".
    if (j < 0 || static_cast<std::size_t>(j) >= p->equClasses.size() || !p->equClasses[static_cast<std::size_t>(j)])
        return "E?";
    return "E" + std::to_string(p->equClasses[static_cast<std::size_t>(j)]->id);
}

}  // namespace

// Tries the lexicon word first, then a pattern with this id, printed as "P<id>"; any other id
// prints as "E<id>".
std::string PatternAcquisition::elementText(long element) const {
    std::string word = graph->id2word(element);
    if (!word.empty()) return word;
    if (getPattern(static_cast<int>(element))) return "P" + std::to_string(element);
    return "E" + std::to_string(element);
}

// A zero in the sequence marks a slot, whose class is found through slotRefs by its position; "."
// is left as it is here.
void PatternAcquisition::printT(std::ostream& log, const Pattern* p, int position) const {
    const long element = p->sequence[static_cast<std::size_t>(position)];
    if (element != 0)
        log << asBoundary(elementText(element), false);
    else
        log << slotClassText(p, slotIndex(p, position));
}

void PatternAcquisition::printSequence(std::ostream& log, const Pattern* p) const {
    log << "(";
    for (std::size_t i = 0; i < p->sequence.size(); ++i) {
        if (i > 0) log << ",";
        printT(log, p, static_cast<int>(i));
    }
    log << ")";
}

// Writes one tab-separated line: the id, the sequence, 1 - significance, flow, length and the
// bundle's path count. A nonzero verbosity adds capacity, unique paths, the bundle's left and
// right sig and prob, and its span (ends 3 and 7 give 5). Each non-null class then follows on its
// own line.
void PatternAcquisition::printPattern(std::ostream& log, const Pattern* p) const {
    // The precision set here stays on the stream after the call returns.
    log.precision(8);
    log << "P" << p->id << '\t';
    printSequence(log, p);
    log << '\t' << 1 - p->significance << '\t' << p->flow << '\t' << p->length << '\t' << p->bundle.paths;
    if (verbosity != 0) {
        const Bundle& b = p->bundle;
        log << '\t' << p->capacity << '\t' << p->uniquePaths << '\t' << b.sigLeft << '\t' << b.sigRight << '\t'
            << b.probLeft << '\t' << b.probRight << '\t' << b.rightEnd - b.leftEnd + 1;
    }
    log << '\n';
    for (const EquivalenceClass* c : p->equClasses) {
        if (!c) continue;
        log << "E" << c->id << "\t{";
        bool first = true;
        for (const auto& member : c->content) {
            if (!first) log << ",";
            first = false;
            log << elementText(member.first);
        }
        log << "}" << '\n';
    }
}

// Here slots are numbered by the order in which they appear, so the first zero is slot 0 and the
// next is slot 1, rather than looked up through slotRefs.
void PatternAcquisition::printPattern(const Pattern* p) const {
    std::cout << std::endl << "Pattern: ID=P" << p->id << " p-value=" << 1 - p->significance << std::endl;
    std::cout << "Sequence=> ";
    long slot = 0;
    for (long element : p->sequence) {
        if (element != 0)
            std::cout << elementText(element) << " ";
        else
            std::cout << slotClassText(p, slot++) << " ";
    }
    std::cout << std::endl;
}

// A slot is labelled with p->id + j + 1 from its slot ref index, not from equClasses; pattern 10
// with ref index 0 prints E11.
void PatternAcquisition::printSequence(const Pattern* p) const {
    for (std::size_t i = 0; i < p->sequence.size(); ++i) {
        const long element = p->sequence[i];
        if (element == 0) {
            const long j = slotIndex(p, static_cast<int>(i));
            if (j < 0)
                std::cout << "E?";
            else
                std::cout << "E" << p->id + j + 1;
            continue;
        }
        const std::string word = graph->id2word(element);
        // Only lexicon words are followed by a comma; slots and pattern or class ids get no
        // separator.
        if (!word.empty())
            std::cout << asBoundary(word, true) << ",";
        else
            std::cout << elementText(element);
    }
}

// Every slot prints as E0 because no pattern is at hand, and each element, the last included, is
// followed by a space.
void PatternAcquisition::printSequence(const std::vector<long>& sequence, std::ostream& log) const {
    for (long element : sequence) {
        if (element == 0)
            log << "E0";
        else
            log << elementText(element);
        log << " ";
    }
}

void PatternAcquisition::printBundleHeader(std::ostream& log) const {
    // The leading tab leaves the first column empty, above the row labels.
    log << "\tp-value\tS_L\tS_R\tpath\tlength\tP_L\tP_R\tSsequence" << '\n';
}

void PatternAcquisition::printMatrix(std::ostream& log, const Matrix& m) const {
    log << '\n';
    for (int i = 0; i < m.num_rows(); ++i) {
        for (int j = 0; j < m.num_cols(); ++j) log << m[i][j] << '\t';
        log << '\n';
    }
}

void PatternAcquisition::printMatrix(std::ostream& log, const Matrix& m, const std::vector<long>& rowLabels) const {
    log << '\n';
    for (int i = 0; i < m.num_rows(); ++i) {
        // A row without a label keeps its separator, so the columns still line up.
        if (static_cast<std::size_t>(i) < rowLabels.size()) log << rowLabels[static_cast<std::size_t>(i)];
        log << "\t : \t";
        for (int j = 0; j < m.num_cols(); ++j) log << m[i][j] << '\t';
        log << '\n';
    }
}

// Each entry of the row is read as an element id, so the matrix must hold ids of words, patterns
// or classes.
void PatternAcquisition::printPath(const Matrix& m, int row, std::ostream& log) const {
    for (int j = 0; j < m.num_cols(); ++j) log << elementText(m[row][j]) << " ";
}
