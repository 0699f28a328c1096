/*
 * Renders a pattern as readable text: words as themselves, nested patterns in brackets, and
 * classes as braced alternatives separated by bars. spellSequence, spellElement and spellClass
 * call one another, with depth growing at each nested pattern and class member. Past kMaxDepth an
 * id is printed as P<id> or E<id> instead of being expanded, which also stops patterns that refer
 * to each other from expanding without end.
 */
#include "PatternText.h"

namespace grammar {

namespace {

constexpr int kMaxDepth = 4;

std::string spellSequence(const Project& project, const tessel::Pattern& pattern, int depth);

std::string spellClass(const Project& project, const tessel::EquivalenceClass& c, int depth);

std::string idText(const Project& project, long id) {
    // An id in the pattern store prints as P, any other as E.
    if (project.store->byId.count(id)) return "P" + std::to_string(id);
    return "E" + std::to_string(id);
}

std::string spellElement(const Project& project, long id, int depth) {
    // A word wins over a pattern or class with the same id.
    if (const std::string* word = project.word(id)) return *word;
    if (depth < kMaxDepth) {
        const auto p = project.store->byId.find(id);
        if (p != project.store->byId.end() && p->second) return "[ " + spellSequence(project, *p->second, depth + 1) + " ]";
        const auto c = project.store->classes.find(id);
        // The class keeps this depth; spellClass adds one for each member.
        if (c != project.store->classes.end() && c->second) return spellClass(project, *c->second, depth);
    }
    return idText(project, id);
}

std::string spellClass(const Project& project, const tessel::EquivalenceClass& c, int depth) {
    std::string text = "{";
    bool first = true;
    for (const auto& member : c.content) {
        text += first ? " " : " | ";
        first = false;
        text += spellElement(project, member.first, depth + 1);
    }
    return text + " }";
}

// The class of the slot at a position: by the pattern's slot references where it has them, else
// the k-th class for the k-th slot.
const tessel::EquivalenceClass* slotClass(const tessel::Pattern& p, std::size_t position) {
    // The j-th slot reference gives the position of the j-th class. A position that no reference
    // names has no class.
    if (!p.slotRefs.empty()) {
        for (std::size_t j = 0; j < p.slotRefs.size(); ++j)
            if (static_cast<std::size_t>(p.slotRefs[j].second) == position)
                return j < p.equClasses.size() ? p.equClasses[j] : nullptr;
        return nullptr;
    }
    std::size_t slot = 0;
    // The slots before the position give the class index: in [7, 0, 9, 0] at position 3, one
    // earlier 0 picks the second class.
    for (std::size_t i = 0; i < position && i < p.sequence.size(); ++i)
        if (p.sequence[i] == 0) ++slot;
    return slot < p.equClasses.size() ? p.equClasses[slot] : nullptr;
}

std::string spellSequence(const Project& project, const tessel::Pattern& pattern, int depth) {
    std::string text;
    for (std::size_t i = 0; i < pattern.sequence.size(); ++i) {
        if (i > 0) text += ' ';
        const long element = pattern.sequence[i];
        if (element != 0) {
            text += spellElement(project, element, depth);
        } else if (const auto* c = slotClass(pattern, i); c && depth < kMaxDepth) {
            text += spellClass(project, *c, depth);
        } else {
            // A slot with no class is printed as E?.
            text += c ? "E" + std::to_string(c->id) : std::string("E?");
        }
    }
    return text;
}

}  // namespace

std::string spellPattern(const Project& project, const tessel::Pattern& pattern) {
    return spellSequence(project, pattern, 0);
}

}  // namespace grammar
