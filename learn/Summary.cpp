/*
 * Builds summary.json with nlohmann's ordered_json, so keys come out in the order they are set.
 * switchesJson gives the mode, the parameters and the driver switches. summaryJson places these
 * among the run record's inputs, its per-epoch counts and its final figures. switchDifferences
 * compares two saved switch texts, key by key within the parameters and driver groups and then
 * over the top-level values, to tell a resumed run what changed.
 */
#include "Summary.h"

#include "util/JsonText.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace learn {

namespace {

// Seconds to the nearest millisecond; for example, 1.23456 becomes round(1234.56) / 1000 = 1.235.
double rounded(double seconds) { return std::round(seconds * 1000) / 1000; }

}  // namespace

nlohmann::ordered_json switchesJson(const Options& o) {
    using json = nlohmann::ordered_json;
    const Parameters& p = o.parameters;
    json j;
    j["mode"] = o.mode;
    j["parameters"] = {{"window-length", p.windowLength},
                       {"coverage", p.coverage},
                       {"eta", p.eta},
                       {"min-significance", p.minSignificance},
                       {"min-pattern-length", p.minPatternLength},
                       {"flow-threshold", p.flowThreshold},
                       {"max-scored-length", p.maxScoredLength},
                       {"boundary-mode", p.boundaryMode},
                       {"skip-empty-words", p.skipEmptyWords},
                       {"source-trails-only", p.sourceTrailsOnly},
                       {"rewiring-mode", p.rewiringMode},
                       {"max-iterations-per-path", p.maxIterationsPerPath},
                       {"verbosity", p.verbosity}};
    // The class and unit settings are recorded only in generalise mode, so they never appear in,
    // or differ between, the switches of two runs in another mode.
    if (o.mode == MODE_GENERALISE) {
        j["parameters"]["class-cosine"] = p.classCosine;
        j["parameters"]["class-sides"] = p.classSides;
        j["parameters"]["expand-cosine"] = p.expandCosine;
        j["parameters"]["final-share"] = p.finalShare;
        j["parameters"]["unit-cosine"] = p.unitCosine;
        j["parameters"]["unit-rounds"] = p.unitRounds;
    }
    // trails is the range as "first:last", for example "3:10", or null when no range was given.
    j["driver"] = {{"epochs", o.epochs},
                   {"order", o.order == Order::Shuffle ? "shuffle" : "corpus"},
                   {"seed", o.seed},
                   {"rewire", o.rewire},
                   {"trails", o.trails ? json(std::to_string(o.trails->first) + ":" + std::to_string(o.trails->last))
                                       : json(nullptr)}};
    return j;
}

std::string switchDifferences(const std::string& before, const std::string& now) {
    using json = nlohmann::ordered_json;
    json a, b;
    // A text that does not parse ends the comparison with one message rather than a partial list.
    try {
        a = json::parse(before);
        b = json::parse(now);
    } catch (const json::exception&) {
        return "the switches of the interrupted run cannot be read";
    }
    std::vector<std::string> said;
    // Null reads as "none", strings without quotes, anything else as its JSON text, for example
    // 0.5 or true.
    auto text = [](const json& v) {
        if (v.is_null()) return std::string("none");
        if (v.is_string()) return v.get<std::string>();
        return v.dump();
    };
    auto compare = [&](const std::string& name, const json& x, const json& y) {
        if (x == y) return;
        // rewire is recorded as a value but given as the switch --no-rewire, so it is worded by
        // presence. x being false means the earlier run had rewiring off.
        if (name == "rewire")
            said.push_back(std::string("--no-rewire ") + (x == false ? "was given there and is not here" : "is given here and was not there"));
        else
            said.push_back("--" + name + " " + text(y) + " here, " + text(x) + " there");
    };
    // Keys of the current run are compared first. Keys that only the earlier run had are then
    // compared against null and read as "none here".
    for (const char* group : {"parameters", "driver"}) {
        json x = json::object(), y = json::object();
        if (a.contains(group)) x = a[group];
        if (b.contains(group)) y = b[group];
        for (const auto& [key, value] : y.items()) {
            json there;
            if (x.contains(key)) there = x[key];
            compare(key, there, value);
        }
        for (const auto& [key, value] : x.items())
            if (!y.contains(key)) compare(key, value, json(nullptr));
    }
    // Top-level values that are not objects, such as mode, are compared as well. Only keys of the
    // current text are visited at this level.
    for (const auto& [key, value] : b.items())
        if (!value.is_object()) {
            json there;
            if (a.contains(key)) there = a[key];
            compare(key, there, value);
        }
    std::string out;
    // Joined with semicolons, for example "--epochs 3 here, 2 there; --seed 7 here, 1 there".
    for (const std::string& s : said) out += (out.empty() ? "" : "; ") + s;
    return out;
}

std::string summaryJson(const Options& o, const RunRecord& run) {
    using json = nlohmann::ordered_json;
    json j;
    j["program"] = "tessel_learn";
    j["version"] = versionText();
    j["input"] = {{"index", run.indexFile},
                  {"graph", run.graphFile},
                  {"patterns", run.patternsFile.empty() ? json(nullptr) : json(run.patternsFile)}};
    j["origin"] = run.origin.toJson();
    j["output"] = run.output;
    const json switches = switchesJson(o);
    // The switches' keys are copied to the top level in their own order: mode, parameters, driver.
    for (auto it = switches.begin(); it != switches.end(); ++it) j[it.key()] = it.value();
    j["trails_in_graph"] = run.trailsInGraph;
    j["search_paths"] = run.searchPaths;
    j["initial"] = {{"patterns", run.initialPatterns}, {"classes", run.initialClasses}, {"size_bits", run.initialSizeBits}};
    json epochs = json::array();
    for (const EpochRecord& e : run.epochs) {
        epochs.push_back({{"epoch", e.epoch},
                          {"trails", e.trails},
                          {"storing_calls", e.storingCalls},
                          {"new_patterns", e.newPatterns},
                          {"new_classes", e.newClasses},
                          {"patterns", e.patterns},
                          {"classes", e.classes},
                          {"seconds", rounded(e.seconds)},
                          {"complete", e.complete}});
        if (o.mode == MODE_GENERALISE) epochs.back()["unit_classes"] = e.unitClasses;
    }
    j["epochs"] = epochs;
    // With no epochs run, the final figures are the initial ones.
    const long patterns = run.epochs.empty() ? run.initialPatterns : run.epochs.back().patterns;
    const long classes = run.epochs.empty() ? run.initialClasses : run.epochs.back().classes;
    j["final"] = {{"patterns", patterns}, {"classes", classes}};
    j["exit_reason"] = run.exitReason;
    if (o.mode == MODE_GENERALISE) j["unit_classes"] = run.unitClasses;
    if (!run.signal.empty()) j["signal"] = run.signal;
    if (!run.resumedFrom.empty()) j["resumed_from"] = run.resumedFrom;
    j["seconds"] = rounded(run.seconds);
    return tessel::jsonText(j, 2) + "\n";
}

}  // namespace learn
