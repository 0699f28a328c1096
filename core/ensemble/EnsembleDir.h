// The output of several learners read as one: a directory whose summary.json (written by
// tessel_learn) lists learner directories beside it, each a whole output of one tessel_learn
// run ("learner-1", "learner-2", ...). Programs that read a project use this to find the learners.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tessel {

// The name of the file that marks an output of tessel_learn, and of the learner directories.
inline constexpr const char* SUMMARY_NAME = "summary.json";
inline constexpr const char* LEARNER_DIR_PREFIX = "learner-";

// The summary.json of a directory, or a null value when the directory has none, it does not
// parse, or it was not written by tessel_learn.
nlohmann::ordered_json readSummary(const std::string& dir);

// Whether the directory is an output of several learners (its summary lists "learners").
bool isEnsembleDir(const std::string& dir);

// Whether the directory is the output of one tessel_learn run.
bool isLearnerOutput(const std::string& dir);

// The learner directories of an ensemble output, in their order. Throws FatalError naming the
// directory when its summary is damaged, or when a learner it lists is missing or is not an
// output of tessel_learn.
std::vector<std::string> ensembleLearners(const std::string& dir);

}  // namespace tessel
