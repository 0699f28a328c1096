/*
 * Decides with an Earley chart whether a sentence belongs to a grammar, and reads bracketings and
 * trees back out of that chart. The constructor flattens every rule into numbered dot positions
 * and builds, for each nonterminal, its rules grouped by first symbol and the left-corner links
 * that give the parser one word of lookahead. recognise fills one item set per place in the
 * sentence and records, for each item, its predecessor and child, so collect, buildTree and the
 * cover functions can later walk derivations without parsing again. Those walks read sets_,
 * length_ and accepted_, so they must follow a recognise call on the same words. Repeat checks use
 * open-addressing hash tables that are cleared between sentences rather than freed.
 */
#include "EarleyParser.h"

#include "util/FatalError.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace grammar {

namespace {

// Places and chart sets are ints.
constexpr long kMaxWords = INT32_MAX - 1;
// The constructor refuses a grammar with INT32_MAX positions or more, so every dot position fits
// an int and the low half of a key.
constexpr std::size_t kMaxPositions = INT32_MAX;

// The origin goes in the high half and the position in the low half; both are non-negative ints,
// so the top bit of every key is 0 and no key can equal kFree.
std::uint64_t itemKey(int pos, int origin) {
    return (static_cast<std::uint64_t>(origin) << 32) | static_cast<std::uint32_t>(pos);
}

// predictions passes word + 1 as the set, so the end-of-sentence lookahead -1 becomes 0 and the
// key stays non-negative.
std::uint64_t waitKey(int set, int nonterminal) {
    return (static_cast<std::uint64_t>(set) << 32) | static_cast<std::uint32_t>(nonterminal);
}

constexpr std::uint64_t kFree = ~std::uint64_t{0};

// Xor-shifts and a multiply mix the high bits into the low ones before masking, so keys that
// differ only in their high half, such as one position under many origins, still land in different
// slots; mask is the size minus one of a power-of-two table.
std::size_t slotOf(std::uint64_t key, std::size_t mask) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key) & mask;
}

}  // namespace

// --- Table ---

int* EarleyParser::Table::find(std::uint64_t key) {
    // A table that has never grown finds nothing.
    if (keys_.empty()) return nullptr;
    const std::size_t mask = keys_.size() - 1;
    // Linear probing: insert keeps the table at most half full, so the walk always meets a free
    // slot and ends.
    for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        if (keys_[i] == key) return &values_[i];
        if (keys_[i] == kFree) return nullptr;
    }
}

int& EarleyParser::Table::insert(std::uint64_t key, int value, bool& inserted) {
    // Grows before placing the key if the key would fill more than half the table: a 1024-slot
    // table grows on its 513th key, to 2048 slots. Any reference returned earlier is invalid after
    // that.
    if ((used_.size() + 1) * 2 > keys_.size()) grow();
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t i = slotOf(key, mask);; i = (i + 1) & mask) {
        if (keys_[i] == key) {
            inserted = false;
            return values_[i];
        }
        if (keys_[i] == kFree) {
            keys_[i] = key;
            values_[i] = value;
            // used_ records each filled slot, so clear visits only those.
            used_.push_back(i);
            inserted = true;
            return values_[i];
        }
    }
}

void EarleyParser::Table::grow() {
    std::vector<std::uint64_t> keys = std::move(keys_);
    std::vector<int> values = std::move(values_);
    // Starts at 1024 and doubles, so the size stays a power of two for the mask in slotOf.
    const std::size_t size = std::max<std::size_t>(1024, keys.size() * 2);
    keys_.assign(size, kFree);
    values_.assign(size, 0);
    used_.clear();
    bool inserted = false;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] != kFree) insert(keys[i], values[i], inserted);
}

// The cost is the number of entries, not the table size, so a table grown for a long sentence is
// cheap to clear for the next.
void EarleyParser::Table::clear() {
    for (const std::size_t i : used_) keys_[i] = kFree;
    used_.clear();
}

// --- The parser ---

EarleyParser::EarleyParser(const Grammar& grammar) : g_(grammar) {
    // Each rule takes one position per right-hand symbol plus one for its end, so this sum is the
    // number of dot positions.
    const std::size_t positions = g_.rhs.size() + g_.rules.size();
    if (positions >= kMaxPositions)
        throw tessel::FatalError("Error: the grammar has " + std::to_string(positions) +
                                 " dotted rules; the parser takes fewer than " + std::to_string(kMaxPositions));
    firstPos_.resize(g_.rules.size());
    for (std::size_t r = 0; r < g_.rules.size(); ++r) {
        const Rule& rule = g_.rules[r];
        // For example, a rule A -> B c whose first position is 10 gets 10 (dot before B), 11
        // (before c) and 12 (kEnd); moving the dot forward is adding 1.
        firstPos_[r] = static_cast<int>(symbolAt_.size());
        for (int k = rule.begin; k < rule.end; ++k) {
            symbolAt_.push_back(g_.rhs[static_cast<std::size_t>(k)]);
            ruleOfPos_.push_back(static_cast<int>(r));
        }
        symbolAt_.push_back(kEnd);
        ruleOfPos_.push_back(static_cast<int>(r));
    }

    const std::size_t n = g_.nonterminals.size();
    alternatives_.resize(n);
    parentsOf_.resize(n);
    parentsOfWord_.resize(g_.terminals.size());
    leftCornerCache_.resize(g_.terminals.size());
    leftCornerDone_.assign(g_.terminals.size(), 0);
    mark_.assign(n, 0);
    for (std::size_t a = 0; a < n; ++a) {
        Alternatives& alt = alternatives_[a];
        std::unordered_map<int, std::size_t> groupOf;  // first nonterminal -> its group
        for (const int r : g_.nonterminals[a].rules) {
            const Rule& rule = g_.rules[static_cast<std::size_t>(r)];
            // An empty rule goes to its own list and takes no part in the left-corner links.
            if (rule.begin == rule.end) {
                alt.empty.push_back(r);
                continue;
            }
            const Symbol first = g_.rhs[static_cast<std::size_t>(rule.begin)];
            if (isTerminal(first)) {
                alt.byWord.push_back({terminalOf(first), {r}});
            } else {
                // Rules with the same first nonterminal share one group; groups keep the order in
                // which their first rule appeared.
                const auto [group, fresh] = groupOf.emplace(first, alt.byNonterminal.size());
                if (fresh) alt.byNonterminal.push_back({first, {r}});
                else alt.byNonterminal[group->second].rules.push_back(r);
            }
            // Left corners: every symbol reached over a nullable prefix.
            for (int k = rule.begin; k < rule.end; ++k) {
                const Symbol s = g_.rhs[static_cast<std::size_t>(k)];
                // A terminal ends the walk, and a nonterminal lets it continue only if nullable.
                // For A -> B C d with B nullable, B and C get A as a parent, and d does too only
                // if C is also nullable.
                if (isTerminal(s)) {
                    // This list may name a nonterminal twice; leftCorners copes with that through
                    // mark_.
                    parentsOfWord_[static_cast<std::size_t>(terminalOf(s))].push_back(static_cast<int>(a));
                    break;
                }
                parentsOf_[static_cast<std::size_t>(s)].push_back(static_cast<int>(a));
                if (!g_.nullable[static_cast<std::size_t>(s)]) break;
            }
        }
        // One entry per first word, its rules in grammar order.
        std::stable_sort(alt.byWord.begin(), alt.byWord.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        // After the stable sort, entries for one terminal sit together with their rules still in
        // grammar order; merging leaves one sorted entry per terminal for the lower_bound in
        // predictions.
        std::vector<std::pair<int, std::vector<int>>> merged;
        for (auto& entry : alt.byWord) {
            if (!merged.empty() && merged.back().first == entry.first)
                merged.back().second.push_back(entry.second.front());
            else merged.push_back(std::move(entry));
        }
        alt.byWord = std::move(merged);
    }
    // Sorted and deduplicated, so leftCorners follows each parent link once.
    for (auto& parents : parentsOf_) {
        std::sort(parents.begin(), parents.end());
        parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    }
}

// Computes on first use, then caches, every nonterminal that can begin with the terminal: its
// direct parents, then their parents, breadth first. For example, with S -> NP VP, NP -> Det N and
// Det -> the, the result for "the" is Det, NP and S.
const std::vector<int>& EarleyParser::leftCorners(int terminal) {
    std::vector<int>& can = leftCornerCache_[static_cast<std::size_t>(terminal)];
    if (leftCornerDone_[static_cast<std::size_t>(terminal)]) return can;
    leftCornerDone_[static_cast<std::size_t>(terminal)] = 1;
    auto reach = [&](int a) {
        // mark_ stops a nonterminal from being added twice or followed round a cycle.
        if (mark_[static_cast<std::size_t>(a)]) return;
        mark_[static_cast<std::size_t>(a)] = 1;
        can.push_back(a);
    };
    for (const int a : parentsOfWord_[static_cast<std::size_t>(terminal)]) reach(a);
    for (std::size_t k = 0; k < can.size(); ++k)
        for (const int a : parentsOf_[static_cast<std::size_t>(can[k])]) reach(a);
    // mark_ goes back to all zeros, so the next terminal starts clean.
    for (const int a : can) mark_[static_cast<std::size_t>(a)] = 0;
    // Sorted for the binary search in leftCorner.
    std::sort(can.begin(), can.end());
    can.shrink_to_fit();
    return can;
}

bool EarleyParser::leftCorner(int terminal, int nonterminal) {
    // A negative terminal stands for the end of the sentence, which no nonterminal begins with.
    if (terminal < 0) return false;
    const std::vector<int>& can = leftCorners(terminal);
    return std::binary_search(can.begin(), can.end(), nonterminal);
}

// Whether what follows the dot can begin with the word (or, for -1, the end of the sentence:
// derive nothing).
bool EarleyParser::viableFor(int pos, int next) {
    // For example, with A B c after the dot and A nullable but B not, the word must be a left
    // corner of A or of B, or the item is dropped. With -1, only an end that is reached by
    // skipping nullable symbols passes.
    for (;; ++pos) {
        const Symbol s = symbolAt_[static_cast<std::size_t>(pos)];
        // Reaching the rule's end means the rest can be empty, so the word may follow once the
        // rule completes; that is checked later, not here.
        if (s == kEnd) return true;
        if (isTerminal(s)) return terminalOf(s) == next;
        if (leftCorner(next, s)) return true;
        if (!g_.nullable[static_cast<std::size_t>(s)]) return false;
    }
}

void EarleyParser::add(int set, int pos, int origin, int pred, int child) {
    // An item that cannot lead on to the set's lookahead word is never stored.
    if (!viableFor(pos, lookahead(set))) return;
    auto& items = sets_[static_cast<std::size_t>(set)];
    bool inserted = false;
    // Two tables alternate by set parity: while set i is worked, add writes only to set i or set i
    // + 1, and these use different tables. The value is the item's index in its set; a repeat of
    // the same position and origin is dropped, so the first way an item was made is the one kept.
    items_[set & 1].insert(itemKey(pos, origin), static_cast<int>(items.size()), inserted);
    if (inserted) items.push_back({pos, origin, pred, child});
}

const std::vector<int>& EarleyParser::predictions(int nonterminal, int word) {
    bool fresh = false;
    // Memoised for each nonterminal and lookahead word; the list is then shared by every set with
    // that lookahead.
    int& place = predictionIndex_.insert(waitKey(word + 1, nonterminal), static_cast<int>(predictions_.size()), fresh);
    if (!fresh) return predictions_[static_cast<std::size_t>(place)];
    const int index = place;  // (the reference does not outlive further inserts)
    std::vector<int> positions;
    const Alternatives& alt = alternatives_[static_cast<std::size_t>(nonterminal)];
    // Empty rules are always predicted, since they end at once.
    for (const int r : alt.empty) positions.push_back(firstPos_[static_cast<std::size_t>(r)]);
    if (word >= 0) {
        // byWord is sorted by terminal, so one lower_bound finds the rules that begin with this
        // very word.
        const auto entry = std::lower_bound(alt.byWord.begin(), alt.byWord.end(), word,
                                            [](const auto& e, int t) { return e.first < t; });
        if (entry != alt.byWord.end() && entry->first == word)
            for (const int r : entry->second) positions.push_back(firstPos_[static_cast<std::size_t>(r)]);
    }
    for (const Group& group : alt.byNonterminal) {
        // A group whose first symbol can begin with the word is kept whole, and one whose first
        // symbol cannot but is nullable keeps only the rules whose later symbols can; any other
        // group is left out.
        if (leftCorner(word, group.first)) {
            for (const int r : group.rules) positions.push_back(firstPos_[static_cast<std::size_t>(r)]);
        } else if (g_.nullable[static_cast<std::size_t>(group.first)]) {
            for (const int r : group.rules)
                if (viableFor(firstPos_[static_cast<std::size_t>(r)], word)) positions.push_back(firstPos_[static_cast<std::size_t>(r)]);
        }
    }
    predictions_.push_back(std::move(positions));
    return predictions_[static_cast<std::size_t>(index)];
}

void EarleyParser::predict(int set, int nonterminal) {
    // Items with the dot at the start are made here only, once per nonterminal and set: they
    // need no check for repeats.
    auto& items = sets_[static_cast<std::size_t>(set)];
    // These positions were already filtered by the lookahead, so add's check is not repeated. Each
    // new item has the set as its origin and pred -1, which is what ends the walks in collect and
    // buildTree.
    for (const int pos : predictions(nonterminal, lookahead(set))) items.push_back({pos, set, -1, 0});
}

bool EarleyParser::recognise(const std::vector<std::string>& words) {
    if (static_cast<long>(words.size()) > kMaxWords)
        throw tessel::FatalError("Error: a sentence of " + std::to_string(words.size()) + " words; the parser takes at most " +
                                 std::to_string(kMaxWords));
    accepted_ = -1;
    input_.clear();
    for (const std::string& w : words) {
        const int t = g_.findTerminal(w);
        if (t < 0) return false;  // a word the grammar does not have
        input_.push_back(t);
    }
    length_ = static_cast<int>(input_.size());
    // sets_ only grows, so the item vectors of earlier sentences are cleared and reused.
    if (sets_.size() < static_cast<std::size_t>(length_) + 1) sets_.resize(static_cast<std::size_t>(length_) + 1);
    for (int i = 0; i <= length_; ++i) sets_[static_cast<std::size_t>(i)].clear();
    items_[0].clear();
    items_[1].clear();
    // waiting_ maps a set and a nonterminal to the head of a list in waits_ of the items in that
    // set whose dot stands before that nonterminal.
    waiting_.clear();
    waits_.clear();

    predict(0, g_.start);
    for (int i = 0; i <= length_; ++i) {
        auto& set = sets_[static_cast<std::size_t>(i)];
        if (set.empty()) return false;  // no item survived the last word
        items_[(i + 1) & 1].clear();    // set i - 1 is done; its table now serves set i + 1
        // The size is read again on each turn because completions and nullable skips append to set
        // i while it is being walked.
        for (std::size_t idx = 0; idx < set.size(); ++idx) {
            // Copied, not referenced: add may append to this same vector and move its items.
            const Item item = set[idx];
            const Symbol s = symbolAt_[static_cast<std::size_t>(item.pos)];
            if (s == kEnd) {
                // Complete: advance every item of the origin set that waits for this nonterminal.
                const int lhs = g_.rules[static_cast<std::size_t>(ruleOfPos_[static_cast<std::size_t>(item.pos)])].lhs;
                // Only items waiting in the origin set can use this completion; each advances by
                // one position, with this item recorded as its child.
                const int* head = waiting_.find(waitKey(item.origin, lhs));
                for (int w = head ? *head : -1; w >= 0; w = waits_[static_cast<std::size_t>(w)].second) {
                    const int place = waits_[static_cast<std::size_t>(w)].first;
                    const Item& waiter = sets_[static_cast<std::size_t>(item.origin)][static_cast<std::size_t>(place)];
                    add(i, waiter.pos + 1, waiter.origin, place, static_cast<int>(idx));
                }
            } else if (isTerminal(s)) {
                if (i < length_ && input_[static_cast<std::size_t>(i)] == terminalOf(s))
                    add(i + 1, item.pos + 1, item.origin, static_cast<int>(idx), kScanned);
            } else {
                bool first = false;
                // The item goes to the head of set i's waiting list for s; only the first item to
                // wait for s there predicts s's rules.
                int& head = waiting_.insert(waitKey(i, s), -1, first);
                waits_.push_back({static_cast<int>(idx), head});
                head = static_cast<int>(waits_.size()) - 1;
                if (first) predict(i, s);
                // A nullable s is also stepped over at once, marked kEmpty: its empty completion
                // may already have been handled in this set before this item began waiting, and
                // would then never reach it.
                if (g_.nullable[static_cast<std::size_t>(s)]) add(i, item.pos + 1, item.origin, static_cast<int>(idx), kEmpty);
            }
        }
    }
    // Acceptance takes the first completed start rule that spans the whole sentence; parse and
    // parseTree walk down from its index.
    const auto& last = sets_[static_cast<std::size_t>(length_)];
    for (std::size_t idx = 0; idx < last.size(); ++idx) {
        const Item& item = last[idx];
        if (item.origin == 0 && symbolAt_[static_cast<std::size_t>(item.pos)] == kEnd &&
            g_.rules[static_cast<std::size_t>(ruleOfPos_[static_cast<std::size_t>(item.pos)])].lhs == g_.start) {
            accepted_ = static_cast<int>(idx);
            return true;
        }
    }
    return false;
}

bool EarleyParser::accepts(const std::vector<std::string>& words) { return recognise(words); }

bool EarleyParser::parse(const std::vector<std::string>& words, std::vector<Span>& spans) {
    long nodes = 0;
    return parse(words, spans, nodes);
}

bool EarleyParser::parse(const std::vector<std::string>& words, std::vector<Span>& spans, long& nodes) {
    spans.clear();
    nodes = 0;
    // A rejected sentence returns false with spans empty and nodes at zero.
    if (!recognise(words)) return false;
    collect(length_, accepted_, spans, nodes);
    return true;
}

bool EarleyParser::coverChoices(const std::vector<std::string>& words, std::vector<int>& choice, long& units) {
    units = 0;
    // This needs the chart of a successful recognise; a rejected sentence gives false and no
    // cover.
    if (!recognise(words)) return false;
    // best[j]: the fewest units that cover the first j words; choice[j]: the completed pattern
    // item in set j that ends the best cover, or -1 for the word before j.
    std::vector<long> best(static_cast<std::size_t>(length_) + 1, 0);
    choice.assign(static_cast<std::size_t>(length_) + 1, -1);
    for (int j = 1; j <= length_; ++j) {
        // For example, with three words and one completed Pattern item over words 0 to 1 in set 2,
        // best becomes 1, then 1 through that item, then 2, so units is 2 and choice[2] names the
        // item. A Pattern item over one word only ties with the single word and is not taken,
        // since only strictly fewer units replace the choice.
        best[static_cast<std::size_t>(j)] = best[static_cast<std::size_t>(j - 1)] + 1;
        const auto& set = sets_[static_cast<std::size_t>(j)];
        for (std::size_t idx = 0; idx < set.size(); ++idx) {
            const Item& item = set[idx];
            // Only completed items that span at least one word can be units.
            if (symbolAt_[static_cast<std::size_t>(item.pos)] != kEnd || item.origin >= j) continue;
            const int lhs = g_.rules[static_cast<std::size_t>(ruleOfPos_[static_cast<std::size_t>(item.pos)])].lhs;
            if (g_.nonterminals[static_cast<std::size_t>(lhs)].kind != Nonterminal::Kind::Pattern) continue;
            const long through = best[static_cast<std::size_t>(item.origin)] + 1;
            if (through < best[static_cast<std::size_t>(j)]) {
                best[static_cast<std::size_t>(j)] = through;
                choice[static_cast<std::size_t>(j)] = static_cast<int>(idx);
            }
        }
    }
    units = best[static_cast<std::size_t>(length_)];
    return true;
}

bool EarleyParser::cover(const std::vector<std::string>& words, std::vector<Span>& spans, long& units) {
    spans.clear();
    std::vector<int> choice;
    if (!coverChoices(words, choice, units)) return false;
    long nodes = 0;
    // Walks back from the end along choice, jumping from each chosen item to its origin; single
    // words add no span.
    for (int j = length_; j > 0;) {
        const int idx = choice[static_cast<std::size_t>(j)];
        if (idx < 0) {
            --j;
            continue;
        }
        collect(j, idx, spans, nodes);
        j = sets_[static_cast<std::size_t>(j)][static_cast<std::size_t>(idx)].origin;
    }
    // The backward walk finds units right to left, so spans are sorted into Span order at the end.
    std::sort(spans.begin(), spans.end());
    return true;
}

bool EarleyParser::coverTree(const std::vector<std::string>& words, std::vector<TreeNode>& tree) {
    tree.clear();
    std::vector<int> choice;
    long units = 0;
    if (!coverChoices(words, choice, units)) return false;
    tree.emplace_back();
    // The root covers the whole sentence under the start nonterminal, and the units of the cover
    // are its children.
    tree[0].nonterminal = g_.start;
    tree[0].begin = 0;
    tree[0].end = length_;
    std::vector<int> children;  // last unit first
    for (int j = length_; j > 0;) {
        const int idx = choice[static_cast<std::size_t>(j)];
        if (idx < 0) {
            // A word is stored as a negative number, -j for the word at j - 1, so the first word
            // is -1 and never clashes with a node index, which is 0 or more.
            children.push_back(-j);  // the word at j - 1
            --j;
            continue;
        }
        children.push_back(buildTree(j, idx, tree));
        j = sets_[static_cast<std::size_t>(j)][static_cast<std::size_t>(idx)].origin;
    }
    // Reversed so children run left to right.
    tree[0].children.assign(children.rbegin(), children.rend());
    return true;
}

bool EarleyParser::parseTree(const std::vector<std::string>& words, std::vector<TreeNode>& tree) {
    tree.clear();
    if (!recognise(words)) return false;
    buildTree(length_, accepted_, tree);
    return true;
}

// The walk of collect, keeping every node and word in order.
int EarleyParser::buildTree(int set, int place, std::vector<TreeNode>& tree) const {
    const Item* item = &sets_[static_cast<std::size_t>(set)][static_cast<std::size_t>(place)];
    const int rule = ruleOfPos_[static_cast<std::size_t>(item->pos)];
    // The node is reached later by its index, not a reference, because nodes added by the
    // recursive calls can move the tree's storage.
    const int index = static_cast<int>(tree.size());
    tree.emplace_back();
    tree.back().nonterminal = g_.rules[static_cast<std::size_t>(rule)].lhs;
    tree.back().begin = item->origin;
    tree.back().end = set;
    std::vector<int> children;  // last symbol first
    // Each step back along pred undoes one symbol before the dot: a scan moves one place left, a
    // completed child moves to that child's origin, and a kEmpty skip stays in the set and adds no
    // child. A predicted item, with pred -1, ends the walk.
    while (item->pred >= 0) {
        int from = set;
        if (item->child == kScanned) {
            children.push_back(-set);  // the word at set - 1
            from = set - 1;
        } else if (item->child != kEmpty) {
            children.push_back(buildTree(set, item->child, tree));
            from = sets_[static_cast<std::size_t>(set)][static_cast<std::size_t>(item->child)].origin;
        }
        set = from;
        item = &sets_[static_cast<std::size_t>(set)][static_cast<std::size_t>(item->pred)];
    }
    tree[static_cast<std::size_t>(index)].children.assign(children.rbegin(), children.rend());
    return index;
}

// Follows the first way each item was made: what an item points to was made before it, so the
// walk cannot go round a cycle of the grammar.
void EarleyParser::collect(int set, int place, std::vector<Span>& spans, long& nodes) const {
    ++nodes;
    const Item* item = &sets_[static_cast<std::size_t>(set)][static_cast<std::size_t>(place)];
    const int rule = ruleOfPos_[static_cast<std::size_t>(item->pos)];
    const Nonterminal& lhs = g_.nonterminals[static_cast<std::size_t>(g_.rules[static_cast<std::size_t>(rule)].lhs)];
    // Only Pattern nonterminals that cover two words or more give spans, while nodes counts every
    // item visited, whatever its kind.
    if (lhs.kind == Nonterminal::Kind::Pattern && set - item->origin >= 2) spans.push_back({item->origin, set});
    while (item->pred >= 0) {
        int from = set;
        if (item->child == kScanned) {
            from = set - 1;
        } else if (item->child != kEmpty) {
            // Each completed child is walked in full before the walk of this item moves on.
            collect(set, item->child, spans, nodes);
            from = sets_[static_cast<std::size_t>(set)][static_cast<std::size_t>(item->child)].origin;
        }
        set = from;
        item = &sets_[static_cast<std::size_t>(set)][static_cast<std::size_t>(item->pred)];
    }
}

}  // namespace grammar
