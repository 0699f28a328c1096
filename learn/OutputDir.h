// The output directory: checked before anything is written, built under a temporary name beside
// its final one, and renamed into place only when complete.
#pragma once

#include <stdexcept>
#include <string>

namespace learn {

// A failure that ends the run with status 1; the message names the file, line or switch.
class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& message) : std::runtime_error(message) {}
};

// The name of the file that marks a directory as an output of tessel_learn.
inline constexpr const char* SUMMARY_FILE = "summary.json";

// The absolute, normalised form of a directory name (no trailing slash).
std::string absoluteDirectory(const std::string& name);

// Whether a directory may be replaced by a new output: it is empty, or its summary.json says it
// was written by tessel_learn.
bool replaceableOutput(const std::string& dir);

// The file of an interrupted run of several learners that --resume reads: their switches and
// origin (each learner's own checkpoint is in its staging directory inside).
inline constexpr const char* LEARNERS_RUN_FILE = "learners-run.json";

class StagingDir {
public:
    // Checks that the output can be made (its parent is a directory, and an existing output is a
    // directory that may be replaced) and creates the temporary directory ".NAME.tessel_learn-XXXXXX"
    // beside it, locked while this object lives. Staging directories that earlier runs to the same
    // output left are never removed silently: one another run still holds is an error, and so is
    // one a killed run left (its message offers --resume when it holds a checkpoint). With
    // resume, the one directory a killed run left with a checkpoint is taken over instead (an
    // error when there is none). Throws RunError.
    StagingDir(const std::string& output, bool resume = false);
    // Removes the temporary directory unless it was committed, taken over by --resume, or kept.
    ~StagingDir();
    StagingDir(const StagingDir&) = delete;
    StagingDir& operator=(const StagingDir&) = delete;

    const std::string& path() const { return path_; }
    const std::string& output() const { return output_; }

    // Puts the directory in place of the output; an earlier output is removed only then. Throws
    // RunError.
    void commit();
    // Leaves the directory in place when this object goes (it holds what a failed run kept).
    void keep() { kept_ = true; }
    bool resumed() const { return resumed_; }

private:
    std::string output_;
    std::string path_;
    bool committed_ = false;
    bool kept_ = false;
    bool resumed_ = false;
    int lock_ = -1;
};

// What a staging directory left by a killed run holds, in words for a message: "a checkpoint
// (epoch 1, 40 of 300 search paths)", "the checkpoints of several learners" or "no checkpoint".
std::string leftoverText(const std::string& dir);

}  // namespace learn
