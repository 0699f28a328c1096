/*
 * Reads the summary.json that marks an output of tessel_learn and sorts directories into one run's
 * output or an ensemble of several. readSummary is the single gate: the other three functions
 * treat its null result as "not an output". ensembleLearners checks each listed learner in turn
 * and throws on the first fault, so callers get either every learner path or none.
 */
#include "EnsembleDir.h"

#include "util/FatalError.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tessel {

nlohmann::ordered_json readSummary(const std::string& dir) {
    std::ifstream in(fs::path(dir) / SUMMARY_NAME);
    if (!in) return nullptr;
    // Parsing without exceptions yields a discarded value on bad JSON, which the next line turns
    // into null.
    nlohmann::ordered_json summary = nlohmann::ordered_json::parse(in, nullptr, false);
    if (summary.is_discarded() || !summary.is_object()) return nullptr;
    const auto program = summary.find("program");
    // A "program" that is not a string compares unequal, so it is rejected too.
    if (program == summary.end() || *program != "tessel_learn") return nullptr;
    return summary;
}

bool isEnsembleDir(const std::string& dir) {
    const nlohmann::ordered_json summary = readSummary(dir);
    return summary.is_object() && summary.contains("learners");
}

bool isLearnerOutput(const std::string& dir) {
    const nlohmann::ordered_json summary = readSummary(dir);
    // A summary listing "learners" is an ensemble, so a learner that is itself an ensemble fails
    // the check in ensembleLearners.
    return summary.is_object() && !summary.contains("learners");
}

std::vector<std::string> ensembleLearners(const std::string& dir) {
    const nlohmann::ordered_json summary = readSummary(dir);
    const std::string file = (fs::path(dir) / SUMMARY_NAME).string();
    if (!summary.is_object() || !summary.contains("learners") || !summary["learners"].is_array() ||
        summary["learners"].empty())
        throw FatalError("Error: " + file + ": not the summary of several learners written by tessel_learn");
    std::vector<std::string> learners;
    for (const auto& entry : summary["learners"]) {
        if (!entry.is_object() || !entry.contains("directory") || !entry["directory"].is_string())
            throw FatalError("Error: " + file + ": a learner without its \"directory\"");
        const std::string name = entry["directory"].get<std::string>();
        // Only names of the learner directories beside the summary, never a path elsewhere.
        if (name.rfind(LEARNER_DIR_PREFIX, 0) != 0 || name.find('/') != std::string::npos)
            throw FatalError("Error: " + file + ": the learner directory '" + name + "' is not a learner-N name");
        const std::string path = (fs::path(dir) / name).string();
        // The error_code overload keeps a filesystem error from throwing; it reads as a missing
        // directory.
        std::error_code error;
        if (!fs::is_directory(path, error))
            throw FatalError("Error: " + dir + ": the learner directory " + name + " is missing");
        if (!isLearnerOutput(path))
            throw FatalError("Error: " + dir + ": " + name + " is not an output of one tessel_learn run (no summary.json of it)");
        // The path joined with dir is kept, not the bare name.
        learners.push_back(path);
    }
    return learners;
}

}  // namespace tessel
