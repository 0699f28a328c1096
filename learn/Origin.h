// Where a learned project comes from: fingerprints of the index, graph and patterns files that
// learning began with. A run that continues an output of tessel_learn inherits that output's
// origin, so that learners on one corpus can be told apart from learners on another wherever and
// in however many steps they ran.
#pragma once

#include "Inputs.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace learn {

struct Origin {
    std::string index, graph, patterns;  // digests; patterns "" for an empty store

    bool operator==(const Origin& other) const {
        return index == other.index && graph == other.graph && patterns == other.patterns;
    }
    nlohmann::ordered_json toJson() const;
    // What differs from another origin, in words ("the graph file differs").
    std::string differences(const Origin& other) const;
};

// The origin recorded in a summary.json of tessel_learn, if it has one.
std::optional<Origin> recordedOrigin(const nlohmann::ordered_json& summary);

// The origin of a run on these inputs: the recorded origin of the output of tessel_learn they are
// (the graph file is the graph.dat of a directory with its summary.json), else the digests of the
// files themselves. Throws RunError when a file cannot be read.
Origin originOf(const InputFiles& inputs);

}  // namespace learn
