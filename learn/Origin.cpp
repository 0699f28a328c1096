/*
 * Gives a learning run its origin and compares origins. originOf prefers the origin already
 * recorded in the summary beside a graph.dat, so a continued output keeps the fingerprints of the
 * files its first run read; otherwise it digests the index, graph and optional patterns files.
 * recordedOrigin reads that summary entry, toJson writes one, and differences words a mismatch for
 * messages.
 */
#include "Origin.h"

#include "OutputDir.h"

#include "ensemble/EnsembleDir.h"
#include "util/FatalError.h"
#include "util/FileDigest.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace learn {

nlohmann::ordered_json Origin::toJson() const {
    // An empty patterns digest is written as JSON null rather than an empty string.
    return {{"index", index}, {"graph", graph}, {"patterns", patterns.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(patterns)}};
}

std::string Origin::differences(const Origin& other) const {
    std::string text;
    auto add = [&](bool differs, const char* what) {
        if (!differs) return;
        text += text.empty() ? "" : " and ";
        text += what;
    };
    add(index != other.index, "the index file");
    add(graph != other.graph, "the graph file");
    add(patterns != other.patterns, "the patterns file");
    // The verb follows the count: one mismatch gives "the graph file differs", two give "the index
    // file and the graph file differ".
    return text + (text.find(" and ") == std::string::npos ? " differs" : " differ");
}

std::optional<Origin> recordedOrigin(const nlohmann::ordered_json& summary) {
    if (!summary.is_object() || !summary.contains("origin") || !summary["origin"].is_object()) return std::nullopt;
    const auto& o = summary["origin"];
    auto text = [&](const char* key) {
        return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
    };
    Origin origin{text("index"), text("graph"), text("patterns")};
    // A recorded origin without an index or graph digest counts as none; only the patterns digest
    // may be empty.
    if (origin.index.empty() || origin.graph.empty()) return std::nullopt;
    return origin;
}

Origin originOf(const InputFiles& in) {
    const fs::path dir = fs::path(in.graph).parent_path();
    if (fs::path(in.graph).filename() == "graph.dat")
        if (auto recorded = recordedOrigin(tessel::readSummary(dir.string()))) return *recorded;
    try {
        return Origin{tessel::fileDigest(in.index), tessel::fileDigest(in.graph),
                      in.patterns.empty() ? std::string() : tessel::fileDigest(in.patterns)};
    } catch (const tessel::FatalError& e) {
        // A FatalError message that begins with "Error: " loses those 7 characters.
        throw RunError(std::string(e.what()).substr(std::string(e.what()).rfind("Error: ", 0) == 0 ? 7 : 0));
    }
}

}  // namespace learn
