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
    if (findPattern(*project.store, id)) return "P" + std::to_string(id);
    if (findClass(*project.store, id)) return "E" + std::to_string(id);
    if (const std::string* w = project.word(id)) return *w;
    return "?" + std::to_string(id);
}

// The classes in id order; a store's hash map has none.
std::map<long, const tessel::EquivalenceClass*> sortedClasses(const tessel::Patterns& store) {
    return {store.classes.begin(), store.classes.end()};
}

}  // namespace

void exportJson(const Project& project, std::ostream& out) {
    const tessel::Patterns& store = *project.store;
    Json root;
    root["index"] = project.where.index;
    root["graph"] = project.where.graph;
    root["patternsFile"] = project.where.patterns;
    root["words"] = project.words.empty() ? 0 : project.words.size() - 1;

    Json start = Json::array();
    std::set<std::vector<long>> seen;
    for (const auto& trail : project.trails) {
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
    out << tessel::jsonText(root, 1) << '\n';
}

void exportCfg(const Grammar& g, std::ostream& out) {
    auto quote = [](const std::string& word) {
        if (word.find('\'') == std::string::npos) return "'" + word + "'";
        if (word.find('"') == std::string::npos) return "\"" + word + "\"";
        throw tessel::FatalError("Error: the word " + word + " holds both kinds of quote; the CFG notation cannot write it");
    };
    auto write = [&](int a) {
        const Nonterminal& n = g.nonterminals[static_cast<std::size_t>(a)];
        if (n.rules.empty()) return;
        out << g.name(a) << " ->";
        bool first = true;
        for (const int r : n.rules) {
            if (!first) out << " |";
            first = false;
            const Rule& rule = g.rules[static_cast<std::size_t>(r)];
            for (int k = rule.begin; k < rule.end; ++k) {
                const Symbol s = g.rhs[static_cast<std::size_t>(k)];
                out << ' ' << (isTerminal(s) ? quote(g.terminals[static_cast<std::size_t>(terminalOf(s))]) : g.name(s));
            }
        }
        out << '\n';
    };
    // NLTK takes the first rule's left side as the start symbol: START comes first even when it
    // has no alternative (a graph without trails), then over a symbol without rules.
    if (g.nonterminals[static_cast<std::size_t>(g.start)].rules.empty()) out << g.name(g.start) << " -> NOTHING\n";
    write(g.start);
    for (int a = 0; a < static_cast<int>(g.nonterminals.size()); ++a)
        if (a != g.start) write(a);
}

void exportDot(const Project& project, std::ostream& out, long patternId) {
    const tessel::Patterns& store = *project.store;
    auto escape = [](const std::string& text) {
        std::string escaped;
        for (const char c : text) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        return escaped;
    };

    // The patterns and classes to draw: all of them, or those below the pattern named.
    std::set<long> patterns, classes;
    if (patternId != 0) {
        if (!findPattern(store, patternId))
            throw tessel::FatalError("Error: " + project.where.name + ": there is no pattern " + std::to_string(patternId));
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

    out << "digraph patterns {\n  ordering=out;\n  node [fontname=\"Helvetica\"];\n";
    long leaves = 0;
    // A word is drawn anew under each element that holds it, so that trees stay trees.
    auto edgeTo = [&](const std::string& from, long element) {
        if (patterns.count(element) && findPattern(store, element)) {
            out << "  " << from << " -> P" << element << ";\n";
        } else if (classes.count(element) && findClass(store, element)) {
            out << "  " << from << " -> E" << element << ";\n";
        } else {
            const std::string leaf = "w" + std::to_string(++leaves);
            out << "  " << leaf << " [shape=plaintext, label=\"" << escape(spell(project, element)) << "\"];\n";
            out << "  " << from << " -> " << leaf << ";\n";
        }
    };
    for (const long id : patterns) {
        const tessel::Pattern* p = findPattern(store, id);
        const std::string node = "P" + std::to_string(id);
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
                classes.insert(c->id);
                out << "  " << node << " -> E" << c->id << " [style=dashed];\n";
            } else {
                const std::string leaf = "w" + std::to_string(++leaves);
                out << "  " << leaf << " [shape=plaintext, label=\"E?\"];\n  " << node << " -> " << leaf << ";\n";
            }
        }
    }
    for (const long id : classes) {
        const tessel::EquivalenceClass* c = findClass(store, id);
        if (!c) continue;
        const std::string node = "E" + std::to_string(id);
        out << "  " << node << " [shape=ellipse, label=\"E" << id << "\"];\n";
        for (const auto& member : c->content) edgeTo(node, member.first);
    }
    out << "}\n";
}

}  // namespace grammar
