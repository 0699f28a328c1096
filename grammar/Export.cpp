/*
 * Writes a project's pattern store, and a grammar, in three notations. JSON export spells every
 * element through spell and writes the deduplicated start trails, every pattern with its slot
 * classes, and the classes sorted by id; the several-learner form wraps one such object per
 * learner. CFG export writes START first and then each other nonterminal that has rules. DOT
 * export first gathers the patterns and classes to draw, either all of them or those reachable
 * from one pattern. It then draws a box per pattern and an ellipse per class, with a fresh leaf
 * node for every word occurrence, and a name prefix keeps several learners apart.
 */
#include "Export.h"

#include "util/FatalError.h"
#include "util/JsonText.h"

#include <nlohmann/json.hpp>

#include <map>
#include <ostream>
#include <set>
#include <vector>

namespace grammar {

namespace {

using Json = nlohmann::ordered_json;

// Null when the store has no pattern of that id; findClass below works the same way over classes.
const tessel::Pattern* findPattern(const tessel::Patterns& store, long id) {
    const auto found = store.byId.find(id);
    return found == store.byId.end() ? nullptr : found->second;
}

const tessel::EquivalenceClass* findClass(const tessel::Patterns& store, long id) {
    const auto found = store.classes.find(id);
    return found == store.classes.end() ? nullptr : found->second;
}

// An element as the reports write it: its word, else "P" or "E" and the id ("?" and the id when
// it names nothing).
std::string spell(const Project& project, long id) {
    // Patterns are tried before classes and words, so an id found as a pattern is always spelled
    // "P".
    if (findPattern(*project.store, id)) return "P" + std::to_string(id);
    if (findClass(*project.store, id)) return "E" + std::to_string(id);
    if (const std::string* w = project.word(id)) return *w;
    return "?" + std::to_string(id);
}

// The classes in id order; a store's hash map has none.
std::map<long, const tessel::EquivalenceClass*> sortedClasses(const tessel::Patterns& store) {
    // Copying the hash map's range into a std::map orders the classes by ascending id.
    return {store.classes.begin(), store.classes.end()};
}

}  // namespace

namespace {

// The members of a project's export, added to root.
void addProjectJson(const Project& project, Json& root) {
    const tessel::Patterns& store = *project.store;
    root["index"] = project.where.index;
    root["graph"] = project.where.graph;
    root["patternsFile"] = project.where.patterns;
    // Reported as one less than the size of words; the empty case is guarded because the unsigned
    // subtraction would wrap.
    root["words"] = project.words.empty() ? 0 : project.words.size() - 1;

    Json start = Json::array();
    std::set<std::vector<long>> seen;
    for (const auto& trail : project.trails) {
        // Repeated trails are dropped, and the first occurrences keep their order.
        if (!seen.insert(trail).second) continue;
        Json spelled = Json::array();
        for (const long v : trail) spelled.push_back(spell(project, v));
        start.push_back({{"ids", trail}, {"text", spelled}});
    }
    root["start"] = std::move(start);

    Json patterns = Json::array();
    for (const auto& [id, p] : store.byId) {
        Json spelled = Json::array();
        Json slots = Json::array();
        std::size_t slot = 0;
        // A 0 in a sequence marks a slot, and slots take equClasses in order. Sequence [5, 0, 7,
        // 0] with a single class 3 gives text [w5, "E3", w7, "E?"] and slotClasses [3, null].
        for (const long e : p->sequence) {
            if (e != 0) {
                spelled.push_back(spell(project, e));
                continue;
            }
            const tessel::EquivalenceClass* c = slot < p->equClasses.size() ? p->equClasses[slot] : nullptr;
            ++slot;
            spelled.push_back(c ? "E" + std::to_string(c->id) : std::string("E?"));
            slots.push_back(c ? Json(c->id) : Json(nullptr));
        }
        patterns.push_back({{"id", id},
                            {"sequence", p->sequence},
                            {"text", spelled},
                            {"slotClasses", slots},
                            {"signature", p->signature},
                            {"significance", p->significance},
                            {"length", p->length},
                            {"capacity", p->capacity},
                            {"flow", p->flow},
                            {"uniquePaths", p->uniquePaths},
                            {"hierarchyLevel", p->hierarchyLevel}});
    }
    root["patterns"] = std::move(patterns);

    Json classes = Json::array();
    for (const auto& [id, c] : sortedClasses(store)) {
        Json members = Json::array();
        for (const auto& [member, count] : c->content)
            members.push_back({{"id", member}, {"text", spell(project, member)}, {"count", count}});
        classes.push_back({{"id", id},
                           {"pattern", c->patternId},
                           {"slot", c->sequenceLoc},
                           {"members", members},
                           {"totalOcc", c->totalOcc},
                           {"totalOccInClass", c->totalOccInClass},
                           {"capacity", c->capacity},
                           {"hierarchyLevel", c->hierarchyLevel},
                           {"meanLength", c->meanLength}});
    }
    root["classes"] = std::move(classes);
}

}  // namespace

void exportJson(const Project& project, std::ostream& out) {
    Json root;
    addProjectJson(project, root);
    out << tessel::jsonText(root, 1) << '\n';
}

void exportJson(const std::vector<Project>& learners, std::ostream& out) {
    Json root;
    Json list = Json::array();
    for (std::size_t k = 0; k < learners.size(); ++k) {
        Json learner;
        learner["learner"] = k + 1;
        learner["directory"] = learners[k].where.name;
        addProjectJson(learners[k], learner);
        list.push_back(std::move(learner));
    }
    root["learners"] = std::move(list);
    out << tessel::jsonText(root, 1) << '\n';
}

void exportCfg(const Grammar& g, std::ostream& out) {
    auto quote = [](const std::string& word) {
        // Single quotes are used unless the word holds one; then double quotes are used unless it
        // holds those too.
        if (word.find('\'') == std::string::npos) return "'" + word + "'";
        if (word.find('"') == std::string::npos) return "\"" + word + "\"";
        throw tessel::FatalError("Error: the word " + word + " holds both kinds of quote; the CFG notation cannot write it");
    };
    auto write = [&](int a) {
        const Nonterminal& n = g.nonterminals[static_cast<std::size_t>(a)];
        // Nonterminals without rules get no line at all.
        if (n.rules.empty()) return;
        out << g.name(a) << " ->";
        bool first = true;
        for (const int r : n.rules) {
            if (!first) out << " |";
            first = false;
            const Rule& rule = g.rules[static_cast<std::size_t>(r)];
            for (int k = rule.begin; k < rule.end; ++k) {
                const Symbol s = g.rhs[static_cast<std::size_t>(k)];
                // Terminals are written quoted from the terminal table; nonterminals are written
                // by name.
                out << ' ' << (isTerminal(s) ? quote(g.terminals[static_cast<std::size_t>(terminalOf(s))]) : g.name(s));
            }
        }
        out << '\n';
    };
    // NLTK takes the first rule's left side as the start symbol: START comes first even when it
    // has no alternative (a graph without trails), then over a symbol without rules.
    if (g.nonterminals[static_cast<std::size_t>(g.start)].rules.empty()) out << g.name(g.start) << " -> NOTHING\n";
    write(g.start);
    // Every other nonterminal follows in index order; START is skipped so it is not written twice.
    for (int a = 0; a < static_cast<int>(g.nonterminals.size()); ++a)
        if (a != g.start) write(a);
}

namespace {

// The nodes and edges of one project's pattern trees; node names begin with the prefix, so that
// the trees of several learners can share one picture.
void dotTrees(const Project& project, std::ostream& out, long patternId, const std::string& prefix, long& leaves) {
    const tessel::Patterns& store = *project.store;
    auto escape = [](const std::string& text) {
        std::string escaped;
        for (const char c : text) {
            // Quotes and backslashes are backslash-escaped so that a word cannot end the DOT label
            // string.
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        return escaped;
    };

    // The patterns and classes to draw: all of them, or those below the pattern named.
    std::set<long> patterns, classes;
    // Pattern id 0 means the whole store.
    if (patternId != 0) {
        if (!findPattern(store, patternId))
            throw tessel::FatalError("Error: " + project.where.name + ": there is no pattern " + std::to_string(patternId));
        // Depth-first worklist. The insert check stops on patterns and classes already taken, so
        // shared parts and cycles end. Ids that are neither pattern nor class are dropped here,
        // because words are drawn as leaves later.
        std::vector<long> todo{patternId};
        while (!todo.empty()) {
            const long id = todo.back();
            todo.pop_back();
            if (const tessel::Pattern* p = findPattern(store, id)) {
                if (!patterns.insert(id).second) continue;
                for (const long e : p->sequence)
                    if (e != 0) todo.push_back(e);
                for (const tessel::EquivalenceClass* c : p->equClasses)
                    if (c) todo.push_back(c->id);
            } else if (const tessel::EquivalenceClass* c = findClass(store, id)) {
                if (!classes.insert(id).second) continue;
                for (const auto& member : c->content) todo.push_back(member.first);
            }
        }
    } else {
        for (const auto& entry : store.byId) patterns.insert(entry.first);
        for (const auto& entry : store.classes) classes.insert(entry.first);
    }

    // A word is drawn anew under each element that holds it, so that trees stay trees.
    auto edgeTo = [&](const std::string& from, long element) {
        // An element becomes an edge to a node only when it is in the chosen sets and the store
        // holds it; anything else gets its own leaf.
        if (patterns.count(element) && findPattern(store, element)) {
            out << "  " << from << " -> " << prefix << "P" << element << ";\n";
        } else if (classes.count(element) && findClass(store, element)) {
            out << "  " << from << " -> " << prefix << "E" << element << ";\n";
        } else {
            // The running leaves counter makes each leaf name unique within one call.
            const std::string leaf = prefix + "w" + std::to_string(++leaves);
            out << "  " << leaf << " [shape=plaintext, label=\"" << escape(spell(project, element)) << "\"];\n";
            out << "  " << from << " -> " << leaf << ";\n";
        }
    };
    for (const long id : patterns) {
        const tessel::Pattern* p = findPattern(store, id);
        const std::string node = prefix + "P" + std::to_string(id);
        // The label shows "P<id>", then the pattern's significance on a second line.
        out << "  " << node << " [shape=box, label=\"P" << id << "\\nsig " << p->significance << "\"];\n";
        std::size_t slot = 0;
        for (const long e : p->sequence) {
            if (e != 0) {
                edgeTo(node, e);
                continue;
            }
            const tessel::EquivalenceClass* c = slot < p->equClasses.size() ? p->equClasses[slot] : nullptr;
            ++slot;
            if (c) {
                // The slot's class is added to the set so that the class loop below draws its
                // node.
                classes.insert(c->id);
                // Slot edges are dashed, which tells them apart from edges to a pattern's fixed
                // elements.
                out << "  " << node << " -> " << prefix << "E" << c->id << " [style=dashed];\n";
            } else {
                const std::string leaf = prefix + "w" + std::to_string(++leaves);
                out << "  " << leaf << " [shape=plaintext, label=\"E?\"];\n  " << node << " -> " << leaf << ";\n";
            }
        }
    }
    for (const long id : classes) {
        const tessel::EquivalenceClass* c = findClass(store, id);
        if (!c) continue;
        const std::string node = prefix + "E" + std::to_string(id);
        out << "  " << node << " [shape=ellipse, label=\"E" << id << "\"];\n";
        for (const auto& member : c->content) edgeTo(node, member.first);
    }
}

// The ordering=out attribute keeps each node's children in the order their edges are written,
// which is sequence order.
const char* const kDotHead = "digraph patterns {\n  ordering=out;\n  node [fontname=\"Helvetica\"];\n";

}  // namespace

void exportDot(const Project& project, std::ostream& out, long patternId) {
    long leaves = 0;
    out << kDotHead;
    dotTrees(project, out, patternId, "", leaves);
    out << "}\n";
}

void exportDot(const std::vector<Project>& learners, std::ostream& out, long patternId) {
    bool any = false;
    // Pattern id 0 lets any learner qualify; an empty list leaves any false and throws here even
    // with id 0.
    for (const Project& p : learners) any = any || patternId == 0 || findPattern(*p.store, patternId);
    if (!any)
        throw tessel::FatalError("Error: no learner of " + (learners.empty() ? std::string() : learners.front().where.name) +
                                 " has a pattern " + std::to_string(patternId));
    out << kDotHead;
    for (std::size_t k = 0; k < learners.size(); ++k) {
        // A learner without the pattern gets no cluster at all.
        if (patternId != 0 && !findPattern(*learners[k].store, patternId)) continue;
        // The prefix "L<k>_" (k from 1) goes on every node name, so the learners' nodes never
        // merge in the shared graph.
        const std::string prefix = "L" + std::to_string(k + 1) + "_";
        out << "  subgraph cluster_" << prefix << " {\n  label=\"learner " << k + 1 << "\";\n";
        // Leaf numbering restarts for each learner, because the prefix already keeps the leaf
        // names distinct.
        long leaves = 0;
        dotTrees(learners[k], out, patternId, prefix, leaves);
        out << "  }\n";
    }
    out << "}\n";
}

}  // namespace grammar
