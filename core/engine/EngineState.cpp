// The learning state of a project saved whole for a checkpoint, and a project restored from it.
#include "patterns/PatternAcquisition.h"

#include "engine/Profiles.h"
#include "engine/SearchCache.h"
#include "util/StateStream.h"

namespace {

// The constructor reads this mark before anything else and passes a mismatch to state.fail, so a
// stream that does not start with it is not read as a project.
constexpr std::uint64_t kEngineMark = 0x74657373656e6731ULL;  // "tesseng1"

}  // namespace

// Reads in exactly the order saveState writes: graph, patterns, the two counters, segment memory,
// cache epoch, then the optional profiles; a change on either side misreads every later value.
PatternAcquisition::PatternAcquisition(const std::string& indexFileName, std::string pathPrefix,
                                       const std::string& name, tessel::StateReader& state)
    : indexFile(indexFileName), path(std::move(pathPrefix)), projectName(name) {
    // If a read leaves by an exception, store still frees the graph; it gives up ownership only
    // after every read.
    std::unique_ptr<RepDataStruct> store = std::make_unique<RepDataStruct>(path, projectName);
    graph = store.get();
    if (state.get<std::uint64_t>() != kEngineMark) state.fail("no learning state where one belongs");
    graph->restoreState(state);
    patterns.restoreState(state);
    totalElements = state.get<long>();
    initialSize = state.get<int>();
    tessel::getUnorderedMap(state, segmentKeys, 25, [](tessel::StateReader& r) {
        const std::uint64_t key = r.get<std::uint64_t>();
        SElement e;
        e.firstCount = r.get<int>();
        e.count = r.get<int>();
        e.origin = r.get<long>();
        // The edge-id list follows only when the flag before it was written true.
        if (r.get<bool>()) e.edgeIdSet = std::make_shared<const std::vector<long>>(r.getVector<long>());
        return std::make_pair(key, std::move(e));
    });
    // Origins remembered in the segment memory name sub-paths of the cache that made them; the
    // new cache numbers its own after them.
    search().startAfter(state.get<long>());
    // Without saved profiles profiles_ stays empty, and elementProfile builds them from the graph
    // on first use.
    if (state.get<bool>()) {
        profiles_ = std::make_unique<tessel::NeighbourProfiles>();
        profiles_->restoreState(state);
    }
    (void)store.release();
}

void PatternAcquisition::saveState(tessel::StateWriter& out) const {
    out.put(kEngineMark);
    graph->saveState(out);
    patterns.saveState(out);
    out.put(totalElements);
    out.put(initialSize);
    tessel::putUnorderedMap(out, segmentKeys, [](tessel::StateWriter& w, std::uint64_t key, const SElement& e) {
        w.put(key);
        w.put(e.firstCount);
        w.put(e.count);
        w.put(e.origin);
        w.put(static_cast<bool>(e.edgeIdSet));
        if (e.edgeIdSet) w.putVector(*e.edgeIdSet);
    });
    // With no search cache yet the saved epoch is 0.
    out.put(searchCache_ ? searchCache_->epoch() : 0L);
    out.put(static_cast<bool>(profiles_));
    if (profiles_) profiles_->saveState(out);
}
