/*
 * Turns pattern and class ids into readable text by mutual recursion. spellPattern walks a
 * sequence, spellElement resolves each id to a word, a bracketed pattern or a braced class, and
 * spellClass lists a class's members through spellElement. depth grows by one for each nested
 * pattern or class member. At kMaxDepth an element falls back to its report text, which also ends
 * cycles between classes.
 */
#include "Spell.h"

#include <ostream>

namespace learn {

namespace {

// From depth 4 on, a pattern or class is written as its id text instead of being opened.
constexpr int kMaxDepth = 4;

std::string spellClass(const PatternAcquisition& project, const PatternAcquisition::EquivalenceClass& c, int depth) {
    std::string text = "{";
    bool first = true;
    for (const auto& member : c.content) {
        text += first ? " " : " | ";
        first = false;
        text += spellElement(project, member.first, depth + 1);
    }
    return text + " }";
}

// The class that fills the slot at a position of the pattern's sequence, or null.
const PatternAcquisition::EquivalenceClass* slotClass(const PatternAcquisition::Pattern& p, std::size_t position) {
    for (std::size_t j = 0; j < p.slotRefs.size(); ++j)
        if (p.slotRefs[j].second == position) return j < p.equClasses.size() ? p.equClasses[j] : nullptr;
    return nullptr;
}

}  // namespace

std::string spellElement(const PatternAcquisition& project, long id, int depth) {
    const std::string word = project.graph->id2word(id);
    // Id 0 is excluded even when the graph has text for it, since sequences use 0 for a slot.
    if (!word.empty() && id != 0) return word;
    if (depth < kMaxDepth) {
        if (const auto* p = project.getPattern(static_cast<int>(id))) return "[ " + spellPattern(project, *p, depth + 1) + " ]";
        if (const auto* c = project.getEquClass(id)) return spellClass(project, *c, depth);
    }
    return project.elementText(id);
}

std::string spellPattern(const PatternAcquisition& project, const PatternAcquisition::Pattern& pattern, int depth) {
    std::string text;
    for (std::size_t i = 0; i < pattern.sequence.size(); ++i) {
        if (i > 0) text += ' ';
        const long element = pattern.sequence[i];
        if (element != 0) {
            text += spellElement(project, element, depth);
        } else if (const auto* c = slotClass(pattern, i); c && depth < kMaxDepth) {
            text += spellClass(project, *c, depth);
        } else {
            // Past the depth limit the class is named by its id. A slot with no slotRef, or with
            // an index beyond equClasses, shows as E?.
            text += c ? "E" + std::to_string(c->id) : std::string("E?");
        }
    }
    return text;
}

void writePatternList(const PatternAcquisition& project, std::ostream& out) {
    for (const auto& [id, pattern] : project.patterns.byId)
        if (pattern) out << 'P' << id << '\t' << spellPattern(project, *pattern) << '\n';
}

}  // namespace learn
