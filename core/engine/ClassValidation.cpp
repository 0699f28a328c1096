// Validating classes by where their members stand: a class made from one narrow context (the
// rows of one window) keeps only the members whose neighbours elsewhere are alike too.
#include "patterns/PatternAcquisition.h"

#include "engine/Profiles.h"

namespace {

// Patterns nest; a profile is looked up no deeper than this (a pattern holding itself ends here).
constexpr int kMaxProfileDepth = 32;

}  // namespace

tessel::Profile PatternAcquisition::elementProfile(long id) const { return elementProfile(id, 0); }

tessel::Profile PatternAcquisition::elementProfile(long id, int depth) const {
    if (!profiles_) {
        profiles_ = std::make_unique<tessel::NeighbourProfiles>();
        profiles_->build(*graph);
    }
    if (depth > kMaxProfileDepth) return {};
    if (const Pattern* p = getPattern(static_cast<int>(id))) {
        if (p->sequence.empty()) return {};
        // A slot stands for its class.
        auto elementAt = [&](std::size_t k) -> long {
            const long element = p->sequence[k];
            if (element != 0) return element;
            for (std::size_t s = 0; s < p->slotRefs.size() && s < p->equClasses.size(); ++s)
                if (p->slotRefs[s].second == static_cast<unsigned>(k)) return p->equClasses[s]->id;
            return 0;
        };
        const long first = elementAt(0);
        const long last = elementAt(p->sequence.size() - 1);
        tessel::Profile profile;
        if (first != 0) profile.left = elementProfile(first, depth + 1).left;
        if (last != 0) profile.right = elementProfile(last, depth + 1).right;
        return profile;
    }
    if (const EquivalenceClass* c = getEquClass(id)) return membersProfile(c->content, depth + 1);
    return profiles_->of(id);
}

tessel::Profile PatternAcquisition::membersProfile(const std::map<long, int>& content, int memberDepth) const {
    tessel::Profile sum;
    for (const auto& entry : content) {
        const tessel::Profile member = elementProfile(entry.first, memberDepth);
        sum.left = tessel::added(sum.left, tessel::normalised(member.left));
        sum.right = tessel::added(sum.right, tessel::normalised(member.right));
    }
    return sum;
}

void PatternAcquisition::validateClass(std::map<long, int>& content) const {
    if (classCosine <= 0 || content.size() < 2) return;
    std::vector<tessel::WeightedMember> members;
    std::vector<tessel::Profile> profiles;
    members.reserve(content.size());
    profiles.reserve(content.size());
    for (const auto& [member, support] : content) {
        members.push_back({member, support});
        profiles.push_back(elementProfile(member));
    }
    const std::vector<long> kept = tessel::strongestCluster(
        members,
        [&](std::size_t i, std::size_t j) { return tessel::similarity(profiles[i], profiles[j], classBothSides); },
        classCosine);
    if (kept.size() == content.size()) return;
    std::map<long, int> narrowed;
    for (long member : kept) narrowed.emplace(member, content.at(member));
    content = std::move(narrowed);
}

// Only words join (vertex 0 ends every sentence and is none); they join in ascending id order,
// each judged against the class as its rows gave it.
void PatternAcquisition::expandClass(EquivalenceClass* c) const {
    if (expandCosine <= 0 || c->content.empty()) return;
    std::vector<tessel::Profile> members;
    members.reserve(c->content.size());
    for (const auto& entry : c->content) members.push_back(elementProfile(entry.first));
    // The words of the graph as loaded, listed once.
    if (profiledWords_.empty())
        for (long vertex : profiles_->vertices())
            if (vertex > 0 && !graph->id2word(vertex).empty()) profiledWords_.push_back(vertex);
    std::vector<long> joining;
    for (long vertex : profiledWords_) {
        if (c->content.count(vertex)) continue;
        const tessel::Profile& candidate = profiles_->of(vertex);
        double sum = 0;
        for (const tessel::Profile& member : members) sum += tessel::similarity(candidate, member, classBothSides);
        if (sum / static_cast<double>(members.size()) >= expandCosine) joining.push_back(vertex);
    }
    for (long vertex : joining) c->content.emplace(vertex, 1);
}

namespace {

// The weight of vertex 0 (the end of every sentence) in a right side, as a share of the side.
double endShare(const tessel::Distribution& right) {
    double total = 0, end = 0;
    for (const auto& [vertex, weight] : right) {
        total += weight;
        if (vertex == 0) end = weight;
    }
    return total > 0 ? end / total : 0;
}

}  // namespace

double PatternAcquisition::finalShareOf(const Pattern* p) const {
    if (p->sequence.empty()) return 0;
    const std::size_t last = p->sequence.size() - 1;
    if (p->sequence[last] != 0) return endShare(elementProfile(p->sequence[last]).right);
    // A slot: its class may still have no id, so its members are summed here.
    for (std::size_t s = 0; s < p->slotRefs.size() && s < p->equClasses.size(); ++s)
        if (p->slotRefs[s].second == static_cast<unsigned>(last))
            return endShare(membersProfile(p->equClasses[s]->content, 0).right);
    return 0;
}
